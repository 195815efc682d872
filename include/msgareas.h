// Gives each tag of the echo tag table its echo-area group from Ezycom's
// message-area file MESSAGES.EZY, in the record layout that the version in
// Ezycom's CONFIG.EZY tells.
#ifndef ORVANTIS_MSGAREAS_H_
#define ORVANTIS_MSGAREAS_H_

#include <optional>
#include <string_view>

#include "dostext.h"
#include "echotags.h"
#include "ezy/messages.h"
#include "outcome.h"

namespace orv {

inline constexpr const char* messagesfile = "MESSAGES.EZY";
inline constexpr const char* configfile = "CONFIG.EZY";

/// The layout of MESSAGES.EZY that `head`, the first bytes of CONFIG.EZY,
/// tells. Only a version text (the bytes behind the length byte, as many as
/// it says, at most 8 and no more than `head` holds) that begins with a
/// digit, a dot and two digits tells anything: 272-byte records when they
/// make 1.10 or more ("1.10", "1.48g0", "2.00"), 177-byte records when less
/// ("1.02"). Any other start, or none, tells nothing.
std::optional<ezy::arealayout> layoutfromconfig(std::string_view head);

/// The layout told by the first bytes of CONFIG.EZY of the current
/// directory, read once; nothing when there is no such file or it cannot be
/// read. Never fails.
std::optional<ezy::arealayout> boardlayout();

/// The layout of a MESSAGES.EZY of `size` bytes that CONFIG.EZY told nothing
/// about: 272-byte records when the size is a whole number of them but not
/// of 177-byte records (a board of 1.10 or later copied without its
/// CONFIG.EZY), else 177-byte records as on a 1.02 board. A size below 0
/// stands for one that could not be learnt.
ezy::arealayout layoutfromsize(long long size);

/// Reads area records of `layout` from `src` in file order. A record whose
/// tag (the first min(arealength, width) bytes of areatag, where the width
/// is 30 for 177-byte records and 75 for 272-byte ones) equals a table tag
/// byte for byte sets that tag's group; a later record for the same tag
/// overwrites it. Reading stops early once numoftags + 1 records have
/// matched. A short last record, or a read error, ends the file.
void assigngroupsfrom(bytesource& src, echotags& table, ezy::arealayout layout);

/// Reads MESSAGES.EZY of the current directory in the layout boardlayout()
/// tells, CONFIG.EZY being read first, or when it tells nothing in the
/// layout layoutfromsize() finds for the file's size; fails when
/// MESSAGES.EZY cannot be opened.
outcome assigngroups(echotags& table);

}  // namespace orv

#endif  // ORVANTIS_MSGAREAS_H_
