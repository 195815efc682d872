#include "textmasks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "keyscan.h"

namespace orv {
namespace {

// The SSE2 and AVX2 classifiers against the plain one, on bytes around
// every edge they care about, with the byte filters of real key sets and
// random ones.
TEST(TextMasks, ClassifiersAgree) {
  static const unsigned char bytes[] = {'T', 'S', 'o',  ' ',  '\t', '\n', '\v', '\f', '\r', 'P',
                                        'W', '-', 0x08, 0x0E, 0x1F, 0x21, 0x00, 0x80, 0xFF, 0xD4};
  constexpr keyset entrykeys{"Tossed", "Scanned"};
  constexpr keyset headerkey{"----------"};
  const textmasks::bytefilter real[] = {entrykeys.filter(), headerkey.filter(), {}};
#if defined(ORVANTIS_AVX2)
  const bool avx2 = textmasks::avx2::usable();
#endif
  std::mt19937 rng(7);
  unsigned char buf[1 + 64];
  const unsigned char* p = buf + 1;  // candidates() looks at p[-1]
  for (int round = 0; round < 20000; ++round) {
    for (unsigned char& c : buf) c = bytes[rng() % std::size(bytes)];
    textmasks::bytefilter f = real[rng() % std::size(real)];
    if (round % 2 == 0) {
      f.spread = static_cast<unsigned char>(rng() % 8 == 0 ? rng() : 1u << (rng() % 8));
      f.value = static_cast<unsigned char>(bytes[rng() % std::size(bytes)] | f.spread);
    }
    const textmasks::masks want = textmasks::plain::classify(p, f);
    const uint64_t wantcand = textmasks::plain::candidates(p, f);
    const textmasks::masks fast = textmasks::classify(p, f);
    ASSERT_EQ(want.blank, fast.blank);
    ASSERT_EQ(want.cr, fast.cr);
    ASSERT_EQ(want.firsts, fast.firsts);
    ASSERT_EQ(wantcand, textmasks::candidates(p, f));
#if defined(ORVANTIS_AVX2)
    if (avx2) {
      const textmasks::masks wide = textmasks::avx2form::classify(p, f);
      ASSERT_EQ(want.blank, wide.blank);
      ASSERT_EQ(want.cr, wide.cr);
      ASSERT_EQ(want.firsts, wide.firsts);
      ASSERT_EQ(wantcand, textmasks::avx2form::candidates(p, f));
    }
#endif
  }
#if defined(ORVANTIS_AVX2)
  if (!avx2) GTEST_SKIP() << "this processor has no AVX2: its classifier was not tried";
#endif
}

}  // namespace
}  // namespace orv
