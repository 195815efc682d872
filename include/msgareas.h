// Gives each tag of the echo tag table its echo-area group from Ezycom's
// message-area file MESSAGES.EZY, in the record layout that the version in
// Ezycom's CONFIG.EZY tells.
#ifndef ORVANTIS_MSGAREAS_H_
#define ORVANTIS_MSGAREAS_H_

#include <string_view>

#include "dostext.h"
#include "echotags.h"
#include "ezy/messages.h"
#include "outcome.h"

namespace orv {

inline constexpr const char* messagesfile = "MESSAGES.EZY";
inline constexpr const char* configfile = "CONFIG.EZY";

/// The layout of MESSAGES.EZY that `head`, the first bytes of CONFIG.EZY,
/// tells: 272-byte records when the version text (the bytes behind the
/// length byte, as many as it says, at most 8 and no more than `head` holds)
/// begins with a digit, a dot and two digits that make 1.10 or more
/// ("1.10", "1.48g0", "2.00"); 177-byte records otherwise.
ezy::arealayout layoutfromconfig(std::string_view head);

/// The layout told by the first bytes of CONFIG.EZY of the current
/// directory, read once; 177-byte records when there is no such file or it
/// cannot be read. Never fails.
ezy::arealayout boardlayout();

/// Reads area records of `layout` from `src` in file order. A record whose
/// tag (the first min(arealength, width) bytes of areatag, where the width
/// is 30 for 177-byte records and 75 for 272-byte ones) equals a table tag
/// byte for byte sets that tag's group; a later record for the same tag
/// overwrites it. Reading stops early once numoftags + 1 records have
/// matched. A short last record, or a read error, ends the file.
void assigngroupsfrom(bytesource& src, echotags& table, ezy::arealayout layout);

/// Reads MESSAGES.EZY of the current directory in the layout boardlayout()
/// tells, CONFIG.EZY being read first; fails when MESSAGES.EZY cannot be
/// opened.
outcome assigngroups(echotags& table);

}  // namespace orv

#endif  // ORVANTIS_MSGAREAS_H_
