// Gives each tag of the echo tag table its echo-area group from Ezycom's
// message-area file MESSAGES.EZY.
#ifndef ORVANTIS_MSGAREAS_H_
#define ORVANTIS_MSGAREAS_H_

#include "dostext.h"
#include "echotags.h"
#include "outcome.h"

namespace orv {

inline constexpr const char* messagesfile = "MESSAGES.EZY";

/// Reads area records from `src` in file order. A record whose tag (the
/// first min(arealength, 30) bytes of areatag) equals a table tag byte for
/// byte sets that tag's group; a later record for the same tag overwrites
/// it. Reading stops early once numoftags + 1 records have matched. A short
/// last record, or a read error, ends the file.
void assigngroupsfrom(bytesource& src, echotags& table);

/// Reads MESSAGES.EZY of the current directory; fails when it cannot be opened.
outcome assigngroups(echotags& table);

}  // namespace orv

#endif  // ORVANTIS_MSGAREAS_H_
