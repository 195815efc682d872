// The Ezymail log reader over arbitrary bytes.
//
// Input: three bytes for today (day 1-31, month 1-12, year 1980-2235), one
// for a block size (tiny, or 80 to 461 bytes), one for the source's chunk
// size, then the log. The log is tallied with the default block size and
// with the chosen one, and a
// third time by a plain word-at-a-time reading of the log's rules; the three
// tables must agree, and each must be consistent in itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "dostext.h"
#include "echotags.h"
#include "fuzzing.h"
#include "logread.h"

namespace {

using namespace orv;

void checktable(const echotags& t) {
  size_t slots = t.tags.size();
  FUZZCHECK(slots >= 1);
  FUZZCHECK(t.echogroup.size() == slots);
  FUZZCHECK(t.numoftags() == slots - 1);
  for (size_t x = 1; x <= t.numoftags(); ++x) {
    const std::string& tag = t.tags[x];
    FUZZCHECK(!tag.empty());
    for (unsigned char c : tag) FUZZCHECK(!isblankbyte(c) && c != 0x1A);
    FUZZCHECK(t.find(tag) == x);
    FUZZCHECK(t.numtag(x) == addcount(t.status(x)[0], t.status(x)[1]));
    FUZZCHECK(t.echogroup[x] == 0);
  }
}

// The count word's value: leading decimal digits after an optional sign,
// modulo 2^64; none give 0.
int64_t countof(const std::string& w) {
  size_t i = 0;
  bool negative = false;
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
    negative = w[0] == '-';
    i = 1;
  }
  uint64_t v = 0;
  for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) v = v * 10 + (w[i] - '0');
  return static_cast<int64_t>(negative ? 0 - v : v);
}

bool onorafter(const date& d, const date& first) {
  if (d.year != first.year) return d.year > first.year;
  if (d.mon != first.mon) return d.mon > first.mon;
  return d.day >= first.day;
}

// The tally done the plain way: one word read after another.
void plaintally(dosreader& r, date today, echotags& t) {
  static const std::string months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const date first = windowstart(today);
  date hdr;
  std::string w;
  std::string cmonth;
  for (;;) {
    if (!r.word(w)) return;
    if (w != "----------") continue;
    r.number(hdr.day);
    r.chars(1, w);
    r.chars(3, cmonth);
    r.chars(1, w);
    r.number(hdr.year);
    if (r.metend()) return;
    for (int m = 0; m < 12; ++m) {
      if (cmonth == months[m]) hdr.mon = m + 1;
    }
    if (onorafter(hdr, first)) break;
  }
  std::string count;
  std::string tag;
  while (!r.metend()) {
    if (!r.word(w)) return;
    if (w != "Tossed" && w != "Scanned") continue;
    direction dir = w == "Tossed" ? direction::incoming : direction::outgoing;
    if (!r.word(count)) return;
    if (count == "Packet") continue;
    if (!r.skipword() || !r.skipword() || !r.word(tag)) return;
    t.record(tag, countof(count), dir);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  const date today = in.today();
  // Tiny blocks put seams everywhere; blocks of 80 to 461 bytes also hold
  // entries whole, so the in-place reading and its hand-over both run.
  const unsigned b = in.byte();
  size_t block = b < 128 ? 1 + b % 16 : 80 + 3 * (b - 128);
  size_t chunk = 1 + in.byte() % 64;
  std::string_view log = in.rest();

  memsource src1(log);
  dosreader r1(src1);
  echotags t1;
  window w1 = tallylog(r1, today, t1);
  FUZZCHECK(w1.today == today);
  FUZZCHECK(w1.first == windowstart(today));
  FUZZCHECK(r1.metend());  // the log is always read to its end
  checktable(t1);

  memsource src2(log, chunk);
  dosreader r2(src2, block);
  echotags t2;
  window w2 = tallylog(r2, today, t2);
  FUZZCHECK(w2.first == w1.first && w2.today == w1.today);
  FUZZCHECK(fuzz::samecounts(t2, t1));

  memsource src3(log, chunk);
  dosreader r3(src3, block);
  echotags t3;
  plaintally(r3, today, t3);
  FUZZCHECK(fuzz::samecounts(t3, t1));
  return 0;
}
