// Test inputs built from their fields and bytes shown in failure messages:
// MESSAGES.EZY records, DOS text, unprintable bytes as escapes.
#ifndef ORVANTIS_TESTS_SUPPORT_FIXTURES_H_
#define ORVANTIS_TESTS_SUPPORT_FIXTURES_H_

#include <string>
#include <string_view>

#include "ezy/messages.h"

namespace orv::test {

/// One MESSAGES.EZY record of `layout` with the given tag and group, made
/// by the record encoder; the other fields get fixed non-zero filler.
/// `arealength` defaults to the tag's length (the tag is cut to the field's
/// width); `stale` fills areatag behind the used part.
std::string arearec(ezy::arealayout layout, std::string_view tag, char group, int arealength = -1,
                    std::string_view stale = "");

/// One 177-byte record of Ezycom 1.02, as above.
inline std::string arearec(std::string_view tag, char group, int arealength = -1,
                           std::string_view stale = "") {
  return arearec(ezy::arealayout::ezy102, tag, group, arealength, stale);
}

/// Bytes as C escapes where they are not printable, for failure messages.
std::string visible(std::string_view s);

/// CR LF line ends of `s` made visible, for readable failure output.
std::string showcrlf(std::string_view s);

/// Text with LF line ends turned into DOS text.
std::string dos(std::string_view s);

}  // namespace orv::test

#endif  // ORVANTIS_TESTS_SUPPORT_FIXTURES_H_
