// Gives each tag of the echo tag table its echo-area group from Ezycom's
// message-area file MESSAGES.EZY, in the record layout that the version in
// Ezycom's CONFIG.EZY tells.
#ifndef ORVANTIS_MSGAREAS_H_
#define ORVANTIS_MSGAREAS_H_

#include <array>
#include <cstddef>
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

/// The record size of `layout`.
size_t recordsize(ezy::arealayout layout);

/// True when `size` bytes are a whole number of records of `layout`; a size
/// below 0 (not known) is none.
bool wholerecords(long long size, ezy::arealayout layout);

/// Why the layout of MESSAGES.EZY is what it is.
enum class layoutreason {
  config,         // CONFIG.EZY's version, which the size bears out (or fits both)
  configonly,     // CONFIG.EZY's version; the size fits neither layout
  size,           // CONFIG.EZY told nothing: the size decided
  sizeoverconfig  // the size fits only the other layout than CONFIG.EZY's
};

/// The layout chosen and why.
struct layoutchoice {
  ezy::arealayout layout = ezy::arealayout::ezy102;
  layoutreason why = layoutreason::size;
  std::optional<ezy::arealayout> told;  // what CONFIG.EZY's version told
  long long size = -1;                  // MESSAGES.EZY's size, -1 not known
};

/// The layout of a MESSAGES.EZY of `size` bytes beside a CONFIG.EZY that
/// told `told`. CONFIG.EZY decides unless the size is a whole number of
/// records of the other layout only: a board whose CONFIG.EZY does not
/// belong to its MESSAGES.EZY (copied from another board, or left from an
/// upgrade) would otherwise read every area askew and count nothing. When
/// CONFIG.EZY told nothing, layoutfromsize() decides.
layoutchoice chooselayout(std::optional<ezy::arealayout> told, long long size);

/// Reads area records of `layout` from `src` in file order. A record whose
/// tag (the first min(arealength, width) bytes of areatag, where the width
/// is 30 for 177-byte records and 75 for 272-byte ones) equals a table tag
/// byte for byte sets that tag's group; a later record for the same tag
/// overwrites it. Reading stops early once numoftags + 1 records have
/// matched. A short last record, or a read error, ends the file.
void assigngroupsfrom(bytesource& src, echotags& table, ezy::arealayout layout);

/// Reads MESSAGES.EZY of the current directory in the layout chooselayout()
/// finds for CONFIG.EZY's version (CONFIG.EZY being read first) and the
/// file's size; fails when MESSAGES.EZY cannot be opened. `chosen`, when
/// given, learns the layout and why.
outcome assigngroups(echotags& table, layoutchoice* chosen = nullptr);

/// The number of areas of each group letter in `src`, read as records of
/// `layout` to the end (a short last record counts for nothing).
std::array<size_t, 256> areasbygroup(bytesource& src, ezy::arealayout layout);

}  // namespace orv

#endif  // ORVANTIS_MSGAREAS_H_
