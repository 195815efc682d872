// The Ezymail log reader over arbitrary bytes.
//
// Input: three bytes for today (day 1-31, month 1-12, year 1980-2235), one
// for a block size (tiny, or 80 to 461 bytes), one for the source's chunk
// size, then the log. The log is tallied with the default block size and
// with the chosen one, and twice by a plain word-at-a-time reading of the
// log's rules (tests/support/readermodel.h), once with the reader's own
// word reads and once on the plain model of the reading rules; the tables
// must agree, and each must be consistent in itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "dostext.h"
#include "echotags.h"
#include "fuzzing.h"
#include "logread.h"
#include "readermodel.h"
#include "tagtables.h"

namespace {

using namespace orv;

void checktable(const echotags& t) {
  for (size_t x = 1; x <= t.numoftags(); ++x) {
    const std::string& tag = t.tag(x);
    FUZZCHECK(!tag.empty());
    for (unsigned char c : tag) FUZZCHECK(!isblankbyte(c) && c != 0x1A);
    FUZZCHECK(t.find(tag) == x);
    FUZZCHECK(t.numtag(x) == addcount(t.status(x)[0], t.status(x)[1]));
    FUZZCHECK(t.group(x) == 0);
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
  window w2 = tallylog(r2, today, t2, textwidth::narrow);
  FUZZCHECK(w2.first == w1.first && w2.today == w1.today);
  FUZZCHECK(support::samecounts(t2, t1));

  // The word form, the form of the machines without vectors.
  memsource srcw(log, chunk);
  dosreader rw(srcw, block);
  echotags tw;
  tallylog(rw, today, tw, textwidth::word);
  FUZZCHECK(support::samecounts(tw, t1));

  memsource src3(log, chunk);
  dosreader r3(src3, block);
  model::realreader plainreads(r3);
  echotags t3;
  model::plaintally(plainreads, today, t3);
  FUZZCHECK(support::samecounts(t3, t1));

  model::plainreader m(log);
  echotags t4;
  model::plaintally(m, today, t4);
  FUZZCHECK(support::samecounts(t4, t1));
  return 0;
}
