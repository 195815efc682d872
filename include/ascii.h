// The ASCII letters of keywords, echo tags and DOS file names, compared
// and folded without case; bytes beyond ASCII, which are a code page's,
// are left as they are.
#ifndef ORVANTIS_ASCII_H_
#define ORVANTIS_ASCII_H_

#include <algorithm>
#include <string_view>

namespace orv {

/// True for the 52 ASCII letters and nothing else.
constexpr bool isletter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The ASCII letters in upper case, every other byte as it is.
constexpr unsigned char upperascii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

/// Whether `a` and `b` are equal with their ASCII letters compared without
/// case.
constexpr bool sameignoringcase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperascii(static_cast<unsigned char>(x)) ==
                  upperascii(static_cast<unsigned char>(y));
         });
}

}  // namespace orv

#endif  // ORVANTIS_ASCII_H_
