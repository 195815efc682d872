/*
 * Writes a tag table out as text and compares two tables slot by slot, both through the public
 * accessors, with slots numbered from 1.
 */
#include "tagtables.h"

namespace orv::support {

std::string tallytext(const echotags& t) {
  std::string out;
  for (size_t x = 1; x <= t.numoftags(); ++x) {
    out += t.tag(x);
    for (size_t d = 0; d < directions; ++d) {
      out += d == 0 ? ' ' : '/';
      out += std::to_string(t.status(x)[d]);
    }
    out += '=';
    out += std::to_string(t.numtag(x));
    out += ';';
  }
  return out;
}

bool samecounts(const echotags& a, const echotags& b) {
  // Once the sizes match, each slot number taken from `a` also exists in `b`.
  if (a.numoftags() != b.numoftags()) return false;
  for (size_t x = 1; x <= a.numoftags(); ++x) {
    if (a.tag(x) != b.tag(x) || a.numtag(x) != b.numtag(x) || a.status(x) != b.status(x)) {
      return false;
    }
  }
  return true;
}

}  // namespace orv::support
