#include "textmasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "keyscan.h"

namespace orv {
namespace {

// A form of the classifier against the plain one, on bytes around every
// edge they care about, with the byte filters of real key sets and random
// ones.
template <class Form>
void agreeswithplain() {
  // The edges of white space and low bytes, and the same with the top bit
  // set (0x89-0x8D, 0xA0, 0xA1), which a mask that loses the top bit takes
  // for them.
  static const unsigned char bytes[] = {'T',  'S',  'o',  ' ',  '\t', '\n', '\v', '\f', '\r',
                                        'P',  'W',  '-',  0x08, 0x0E, 0x1F, 0x21, 0x00, 0x80,
                                        0xFF, 0xD4, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0xA0, 0xA1};
  constexpr keyset entrykeys{"Tossed", "Scanned"};
  constexpr keyset headerkey{"----------"};
  const textmasks::bytefilter real[] = {entrykeys.filter(), headerkey.filter(), {}};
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
    const textmasks::masks got = Form::classify(p, f);
    ASSERT_EQ(want.blank, got.blank);
    ASSERT_EQ(want.cr, got.cr);
    ASSERT_EQ(want.firsts, got.firsts);
    ASSERT_EQ(textmasks::plain::candidates(p, f), Form::candidates(p, f));
  }
}

// The form every processor of the target runs: SSE2 on x86-64, else the
// word form.
TEST(TextMasks, DefaultFormAgreesWithPlain) { agreeswithplain<textmasks::defaultform>(); }

// The form of the machines without vectors, run wherever the tests run.
TEST(TextMasks, WordFormAgreesWithPlain) { agreeswithplain<textmasks::wordform>(); }

// The word form's byte search: every byte value at every place of a run,
// and none, as a byte-by-byte search finds them.
TEST(TextMasks, WordFormFindsABytesFirstPlace) {
  unsigned char buf[40];
  for (unsigned b = 0; b < 256; ++b) {
    for (size_t n = 0; n <= sizeof buf; ++n) {
      for (size_t at = 0; at <= n; ++at) {
        for (size_t i = 0; i < sizeof buf; ++i)
          buf[i] = static_cast<unsigned char>(b ^ (i == at ? 0 : 0x80 | i));
        const unsigned char* want = std::find(buf, buf + n, static_cast<unsigned char>(b));
        ASSERT_EQ(want, textmasks::words::findbyte(buf, buf + n, static_cast<unsigned char>(b)))
            << b << " " << n << " " << at;
      }
    }
  }
}

TEST(TextMasks, Sse2FormAgreesWithPlain) {
#if defined(ORVANTIS_VECTORS)
  if (!textmasks::sse2::usable()) {
    GTEST_SKIP() << "this processor has no SSE2: its classifier was not tried";
  }
  agreeswithplain<textmasks::sse2form>();
#else
  GTEST_SKIP() << "no SSE2 form in this build";
#endif
}

TEST(TextMasks, Avx2FormAgreesWithPlain) {
#if defined(ORVANTIS_VECTORS)
  if (!textmasks::avx2::usable()) {
    GTEST_SKIP() << "this processor has no AVX2: its classifier was not tried";
  }
  agreeswithplain<textmasks::avx2form>();
#else
  GTEST_SKIP() << "no AVX2 form in this build";
#endif
}

}  // namespace
}  // namespace orv
