/*
 * Turns field values into MESSAGES.EZY record bytes, and text into DOS or printable form. Both
 * record layouts share one template, which puts filler in every field, then sets the ones a test
 * cares about and encodes the whole. The text functions keep no state and go through their input
 * byte by byte.
 */
#include "fixtures.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace orv::test {

namespace {

template <class R>
std::string makearearec(std::string_view tag, char group, int arealength, std::string_view stale) {
  R r{};
  // Filler in every unused field, bytes of texts behind their lengths included.
  R::eachfield(r, [](auto& field, size_t, size_t) {
    // Fields with fill() are filled per element; the others take the filler cut to their width,
    // such as 0x5A for one byte.
    if constexpr (requires { field.fill(0); }) {
      field.fill(0x5A);
    } else {
      field = static_cast<std::remove_cvref_t<decltype(field)>>(0x5A5A5A5A);
    }
  });
  ezy::settext(r.namelength, r.name, std::string("Area ").append(tag.substr(0, 25)));
  r.areatag.fill(0);
  ezy::settext(r.arealength, r.areatag, tag);
  // Relies on the length settext() stored, so it must run before arealength is replaced by one
  // that may not match the tag.
  if (!stale.empty()) {
    std::string_view rest = stale.substr(0, r.areatag.size() - r.arealength);
    std::copy(rest.begin(), rest.end(), r.areatag.begin() + r.arealength);
  }
  r.arealength =
      static_cast<uint8_t>(arealength >= 0 ? arealength : std::min<size_t>(tag.size(), 255));
  r.areagroup = static_cast<uint8_t>(group);
  std::string bytes(R::recordsize, '\0');
  ezy::encoderecord(r, reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

}  // namespace

std::string arearec(ezy::arealayout layout, std::string_view tag, char group, int arealength,
                    std::string_view stale) {
  if (layout == ezy::arealayout::ezy110) {
    return makearearec<ezy::MESSAGERECORD110>(tag, group, arealength, stale);
  }
  return makearearec<ezy::MESSAGERECORD>(tag, group, arealength, stale);
}

std::string visible(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // A backslash is escaped too, as \x5C, so an escape can't be confused with the same characters
    // in the input.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string showcrlf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string dos(std::string_view s) {
  std::string out;
  for (char c : s) {
    // A CR already there is kept, so CR LF input would come out as CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace orv::test
