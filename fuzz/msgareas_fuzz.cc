// The message area reader over arbitrary record bytes, in both layouts, and
// the layout choice over arbitrary CONFIG.EZY bytes.
//
// Input: one byte for the source's chunk size; a length byte (0-15) and that
// many bytes of the start of CONFIG.EZY; one byte for the number of tags
// (0-8), each tag as a length byte (1-80) and its bytes; then the
// MESSAGES.EZY bytes. The layout chosen must be the one the version text
// tells, and in each layout the groups given must be those of a plain
// reading of the records: 177 bytes each, the tag the first
// min(arealength, 30) bytes from offset 32 and the group at offset 158, or
// 272 bytes each, the tag the first min(arealength, 75) bytes from offset 32
// and the group at offset 218; a short last record ignored, and no record
// read after numoftags + 1 matches.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dostext.h"
#include "echotags.h"
#include "fuzzing.h"
#include "msgareas.h"
#include "tagtables.h"

namespace {

using namespace orv;

struct shape {
  ezy::arealayout layout;
  size_t size, width, groupat;
};
constexpr shape shapes[] = {{ezy::arealayout::ezy102, 177, 30, 158},
                            {ezy::arealayout::ezy110, 272, 75, 218}};

bool digit(char c) { return c >= '0' && c <= '9'; }

// What the start of CONFIG.EZY tells: nothing unless its version text
// begins with a digit, a dot and two digits.
std::optional<ezy::arealayout> expectedlayout(std::string_view head) {
  if (head.empty()) return std::nullopt;
  size_t n = static_cast<unsigned char>(head[0]);
  if (n > 8) n = 8;
  if (n > head.size() - 1) n = head.size() - 1;
  std::string_view v = head.substr(1, n);
  if (v.size() < 4 || !digit(v[0]) || v[1] != '.' || !digit(v[2]) || !digit(v[3])) {
    return std::nullopt;
  }
  bool is110 = v[0] > '1' || (v[0] == '1' && v[2] >= '1');
  return is110 ? ezy::arealayout::ezy110 : ezy::arealayout::ezy102;
}

std::vector<unsigned char> expectedgroups(const echotags& t, std::string_view recs,
                                          const shape& s) {
  std::vector<unsigned char> groups(t.numoftags() + 1, 0);
  size_t matches = 0;
  for (size_t at = 0; at + s.size <= recs.size(); at += s.size) {
    size_t len = static_cast<unsigned char>(recs[at + 31]);
    std::string_view tag = recs.substr(at + 32, len < s.width ? len : s.width);
    for (size_t x = 1; x <= t.numoftags(); ++x) {
      if (t.tag(x) != tag) continue;
      groups[x] = static_cast<unsigned char>(recs[at + s.groupat]);
      ++matches;
      break;
    }
    if (matches == t.numoftags() + 1) break;
  }
  return groups;
}

void checkgroups(const echotags& t, std::string_view recs, size_t chunk, const shape& s) {
  echotags table = t;
  memsource src(recs, chunk);
  assigngroupsfrom(src, table, s.layout);
  FUZZCHECK(support::samecounts(table, t));
  FUZZCHECK(fuzz::groupsof(table) == expectedgroups(t, recs, s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  uint8_t c = in.byte();
  size_t chunk = c == 255 ? SIZE_MAX : 1 + 2 * size_t{c};
  std::string_view config = in.take(in.byte() % 16);
  FUZZCHECK(layoutfromconfig(config) == expectedlayout(config));
  echotags table;
  for (unsigned n = in.byte() % 9; n > 0; --n) {
    std::string_view tag = in.take(1 + in.byte() % 80);
    table.record(tag, 1, direction::incoming);
  }
  std::string_view recs = in.rest();
  for (const shape& s : shapes) {
    checkgroups(table, recs, chunk, s);
    checkgroups(table, recs, SIZE_MAX, s);
  }
  return 0;
}
