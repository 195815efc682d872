// The message area reader over arbitrary record bytes.
//
// Input: one byte for the source's chunk size, one for the number of tags
// (0-8), each tag as a length byte (1-32) and its bytes, then the
// MESSAGES.EZY bytes. The groups given must be those of a plain reading of
// the records: 177 bytes each, the tag the first min(arealength, 30) bytes
// from offset 32, the group at offset 158, a short last record ignored, and
// no record read after numoftags + 1 matches.
#include <cstdint>
#include <string_view>
#include <vector>

#include "dostext.h"
#include "echotags.h"
#include "fuzzing.h"
#include "msgareas.h"

namespace {

using namespace orv;

std::vector<unsigned char> expectedgroups(const echotags& t, std::string_view recs) {
  std::vector<unsigned char> groups(t.numoftags() + 1, 0);
  size_t matches = 0;
  for (size_t at = 0; at + 177 <= recs.size(); at += 177) {
    size_t len = static_cast<unsigned char>(recs[at + 31]);
    std::string_view tag = recs.substr(at + 32, len < 30 ? len : 30);
    for (size_t x = 1; x <= t.numoftags(); ++x) {
      if (t.tag(x) != tag) continue;
      groups[x] = static_cast<unsigned char>(recs[at + 158]);
      ++matches;
      break;
    }
    if (matches == t.numoftags() + 1) break;
  }
  return groups;
}

void checkgroups(const echotags& t, std::string_view recs, size_t chunk) {
  echotags table = t;
  memsource src(recs, chunk);
  assigngroupsfrom(src, table);
  FUZZCHECK(fuzz::samecounts(table, t));
  FUZZCHECK(fuzz::groupsof(table) == expectedgroups(t, recs));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  uint8_t c = in.byte();
  size_t chunk = c == 255 ? SIZE_MAX : 1 + 2 * size_t{c};
  echotags table;
  for (unsigned n = in.byte() % 9; n > 0; --n) {
    std::string_view tag = in.take(1 + in.byte() % 32);
    table.record(tag, 1, direction::incoming);
  }
  std::string_view recs = in.rest();
  checkgroups(table, recs, chunk);
  checkgroups(table, recs, SIZE_MAX);
  return 0;
}
