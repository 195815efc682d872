// The classifier of the text readers: 64 bytes of DOS text turned into bit
// masks, bit i telling about byte i, by the rules of textbytes.h. Only the
// readers and their headers include this header.
//
// The plain form (a byte at a time: the rules as written, which the others
// are held to), the word form (a register's bytes at a time, for machines
// without vectors: DOS, arm64), the SSE2 form (every x86-64 has SSE2) and
// the AVX2 form (most x86-64 processors since 2013) stand side by side and
// must give the same masks; a test holds them to each other. The AVX2 form
// is compiled for the code that runs it only (the log's tally), which uses
// it where the processor has it. ORVANTIS_NO_VECTORS (the CMake option
// ORVANTIS_WORD_FORM) leaves the vector forms out on x86-64 too, so that
// the form of the other machines can be tested and timed there.
#ifndef ORVANTIS_TEXTMASKS_H_
#define ORVANTIS_TEXTMASKS_H_

#include <bit>
#include <cstdint>

#include <cstring>

#include "textbytes.h"

#if defined(__SSE2__) && !defined(ORVANTIS_NO_VECTORS)
#define ORVANTIS_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(ORVANTIS_NO_VECTORS)
#define ORVANTIS_AVX2 1
#include <immintrin.h>
#endif

namespace orv::textmasks {

/// What a chunk of 64 bytes holds.
struct masks {
  uint64_t blank;   // white space: 0x09-0x0D and 0x20, CRs included
  uint64_t cr;      // CR
  uint64_t firsts;  // a byte of the filter asked for
};

// Words in the masks. White space parts words, and a word starts at a byte
// that is none behind one that is. A CR is dropped when the text is read,
// so it parts words only where white space stands beside it; the masks
// take it for white space, and tell where the words are wherever
// crjoins() is empty.

/// The index of the lowest set bit of `bits`, which has one. Said so to the
/// compiler, std::countr_zero() needs no test for 0 (and the sanitizer
/// build checks it).
constexpr unsigned lowestbit(uint64_t bits) {
#if defined(__GNUC__)
  if (bits == 0) __builtin_unreachable();
#endif
  return static_cast<unsigned>(std::countr_zero(bits));
}

/// The bits of `bits` moved one byte on: the bytes right behind them.
/// `first` is the bit of byte 0, from the byte before the 64.
constexpr uint64_t behind(uint64_t bits, uint64_t first = 0) { return bits << 1 | first; }

/// Where words start: bytes that are no white space behind one that is.
/// `blankbefore`: the byte before the 64 counts as white space, so that a
/// word may start at byte 0.
constexpr uint64_t wordstarts(const masks& m, bool blankbefore) {
  return ~m.blank & behind(m.blank, blankbefore);
}

/// Where words end: white space behind a byte that is none. With
/// `blankbefore` byte 0 ends no word.
constexpr uint64_t wordends(const masks& m, bool blankbefore) {
  return m.blank & ~behind(m.blank, blankbefore);
}

/// The CRs that join what stands on their two sides: a word byte or
/// another CR on each, the byte before the 64 taken for white space and
/// the bytes behind them for word bytes.
constexpr uint64_t crjoins(const masks& m) {
  const uint64_t w = ~m.blank | m.cr;  // word bytes and CRs
  return m.cr & behind(w) & (w >> 1 | uint64_t{1} << 63);
}

/// White space that parts words wherever it stands (isseparator()): all of
/// it but CRs.
constexpr uint64_t separators(const masks& m) { return m.blank & ~m.cr; }

/// A few byte values that a key search looks at first: the bytes c with
/// (c | spread) == value. One compare for keys of several first bytes;
/// the bytes among them that start no key are told apart later.
struct bytefilter {
  unsigned char value = 0;
  unsigned char spread = 0;
};

// The two classifiers: classify() gives the masks of the 64 bytes from p;
// candidates() gives, cheaper, the bits of the bytes among them that pass
// the filter with a byte of at most 0x20 (white space or another control
// byte) before it, where a word that starts with them may begin. p[-1] must
// then be readable.
namespace plain {

inline bool passes(unsigned char c, bytefilter f) { return (c | f.spread) == f.value; }

inline masks classify(const unsigned char* p, bytefilter f) {
  masks m{0, 0, 0};
  for (unsigned i = 0; i < 64; ++i) {
    const unsigned char c = p[i];
    m.blank |= uint64_t{isblankbyte(c)} << i;
    m.cr |= uint64_t{iscr(c)} << i;
    m.firsts |= uint64_t{passes(c, f)} << i;
  }
  return m;
}

inline uint64_t candidates(const unsigned char* p, bytefilter f) {
  uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    bits |= uint64_t{passes(p[i], f) && p[i - 1] <= 0x20} << i;
  }
  return bits;
}

}  // namespace plain

// The word form: the bytes of one register at a time, each test a few
// additions and masks on the whole word (its bytes' top bits), the top bits
// then gathered into the mask by one multiplication. A register of the
// machine's own width: 32 bits on DOS, 64 on arm64.
namespace words {

#if UINTPTR_MAX > 0xFFFFFFFFu
using word = uint64_t;
#else
using word = uint32_t;
#endif
constexpr unsigned wordbytes = sizeof(word);
static_assert(std::endian::native == std::endian::little, "the masks take byte 0 as bit 0");

/// `b` in every byte of a word.
constexpr word each(unsigned char b) { return static_cast<word>(~word{0} / 0xFF * b); }
constexpr word top = each(0x80);
constexpr word low7 = each(0x7F);

inline word load(const unsigned char* p) {
  word v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
/// The top bit of each byte of w that is 0.
constexpr word zerobytes(word w) { return ~(((w & low7) + low7) | w) & top; }
/// The top bit of each byte of w that is `b`.
constexpr word bytesequal(word w, unsigned char b) { return zerobytes(w ^ each(b)); }
/// The top bit of each byte of w that is below 0x80 and at least n, 0 < n
/// <= 0x80: n - 1 added to a byte of 7 bits carries into its top bit, never
/// into the next byte.
constexpr word atleast(word w7, unsigned char n) { return (w7 + each(0x80 - n)) & top; }
/// The top bits of w's bytes as the low wordbytes bits, bit i for byte i:
/// the multiplication moves the top bit of byte i to bit 8 * wordbytes -
/// wordbytes + i, and none of its sums carries.
constexpr unsigned gather(word topbits) {
  constexpr word spread = static_cast<word>(0x0002040810204081ull);  // 2^(7j), j < wordbytes
  return static_cast<unsigned>((topbits * spread) >> (8 * wordbytes - wordbytes));
}

constexpr word blankbytes(word w) {
  const word w7 = w & low7;
  return ((atleast(w7, 0x09) & ~atleast(w7, 0x0E) & ~w) | bytesequal(w, 0x20));
}
constexpr word filterbytes(word w, bytefilter f) {
  return bytesequal(w | each(f.spread), f.value);
}

inline masks classify(const unsigned char* p, bytefilter f) {
  masks m{0, 0, 0};
  // Half a chunk at a time, in 32 bits: on DOS the 64-bit masks cost two
  // registers each, and are put together once.
  for (unsigned half = 0; half < 2; ++half) {
    uint32_t blank = 0;
    uint32_t cr = 0;
    uint32_t firsts = 0;
    for (unsigned i = 0; i < 32; i += wordbytes) {
      const word w = load(p + 32 * half + i);
      blank |= gather(blankbytes(w)) << i;
      cr |= gather(bytesequal(w, 0x0D)) << i;
      firsts |= gather(filterbytes(w, f)) << i;
    }
    m.blank |= uint64_t{blank} << (32 * half);
    m.cr |= uint64_t{cr} << (32 * half);
    m.firsts |= uint64_t{firsts} << (32 * half);
  }
  return m;
}

inline uint64_t candidates(const unsigned char* p, bytefilter f) {
  uint64_t bits = 0;
  for (unsigned i = 0; i < 64; i += wordbytes) {
    // Mostly no byte of a word passes the filter: one test tells.
    if (const word pass = filterbytes(load(p + i), f); pass != 0) {
      const word before = load(p + i - 1);
      const word low = ~(atleast(before & low7, 0x21) | before) & top;  // at most 0x20
      bits |= uint64_t{gather(pass & low)} << i;
    }
  }
  return bits;
}

}  // namespace words

#if defined(ORVANTIS_SSE2)
namespace sse2 {

inline masks classify(const unsigned char* p, bytefilter f) {
  const __m128i spread = _mm_set1_epi8(static_cast<char>(f.spread));
  const __m128i value = _mm_set1_epi8(static_cast<char>(f.value));
  masks m{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    // 0x09-0x0D become -128 to -124, the five smallest signed bytes.
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0x89)));
    const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x20)),
                                   _mm_cmplt_epi8(d, _mm_set1_epi8(-123)));
    const __m128i r = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D));
    const __m128i f = _mm_cmpeq_epi8(_mm_or_si128(v, spread), value);
    m.blank |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(b))} << (16 * i);
    m.cr |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(r))} << (16 * i);
    m.firsts |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(f))} << (16 * i);
  }
  return m;
}

inline uint64_t candidates(const unsigned char* p, bytefilter f) {
  const __m128i spread = _mm_set1_epi8(static_cast<char>(f.spread));
  const __m128i value = _mm_set1_epi8(static_cast<char>(f.value));
  const __m128i low = _mm_set1_epi8(0x20);
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i - 1));
    const __m128i f = _mm_cmpeq_epi8(_mm_or_si128(v, spread), value);
    const __m128i l = _mm_cmpeq_epi8(_mm_min_epu8(prev, low), prev);
    bits |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(f, l)))} << (16 * i);
  }
  return bits;
}

}  // namespace sse2
using sse2::candidates;
using sse2::classify;
#else
using words::candidates;
using words::classify;
#endif

/// The forms as types, for code that is compiled once for each.
struct wordform {
  static masks classify(const unsigned char* p, bytefilter f) { return words::classify(p, f); }
  static uint64_t candidates(const unsigned char* p, bytefilter f) {
    return words::candidates(p, f);
  }
};
struct defaultform {
  static masks classify(const unsigned char* p, bytefilter f) { return textmasks::classify(p, f); }
  static uint64_t candidates(const unsigned char* p, bytefilter f) {
    return textmasks::candidates(p, f);
  }
};

#if defined(ORVANTIS_AVX2)
namespace avx2 {

/// Whether this processor and its system run AVX2, and the BMI1 and BMI2
/// bit instructions every AVX2 processor has beside it, which the code
/// compiled for it may use too.
inline bool usable() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

// Only code compiled for AVX2 may call these, and only where usable().
[[gnu::target("avx2,bmi,bmi2"), gnu::always_inline]] inline masks classify(const unsigned char* p,
                                                                           bytefilter f) {
  const __m256i spread = _mm256_set1_epi8(static_cast<char>(f.spread));
  const __m256i value = _mm256_set1_epi8(static_cast<char>(f.value));
  masks m{0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    // 0x09-0x0D become -128 to -124, the five smallest signed bytes.
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(0x89)));
    const __m256i b = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x20)),
                                      _mm256_cmpgt_epi8(_mm256_set1_epi8(-123), d));
    const __m256i r = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x0D));
    const __m256i c = _mm256_cmpeq_epi8(_mm256_or_si256(v, spread), value);
    m.blank |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(b))} << (32 * i);
    m.cr |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(r))} << (32 * i);
    m.firsts |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(c))} << (32 * i);
  }
  return m;
}

[[gnu::target("avx2,bmi,bmi2"), gnu::always_inline]] inline uint64_t candidates(
    const unsigned char* p, bytefilter f) {
  const __m256i spread = _mm256_set1_epi8(static_cast<char>(f.spread));
  const __m256i value = _mm256_set1_epi8(static_cast<char>(f.value));
  const __m256i low = _mm256_set1_epi8(0x20);
  uint64_t bits = 0;
  for (int i = 0; i < 2; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i - 1));
    const __m256i c = _mm256_cmpeq_epi8(_mm256_or_si256(v, spread), value);
    const __m256i l = _mm256_cmpeq_epi8(_mm256_min_epu8(prev, low), prev);
    bits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(c, l)))}
            << (32 * i);
  }
  return bits;
}

}  // namespace avx2

// Not always inlined: a template compiled for every processor may name
// them; a function compiled for AVX2 with every call inlined into it
// (gnu::flatten) takes them in whole.
struct avx2form {
  [[gnu::target("avx2,bmi,bmi2")]] static masks classify(const unsigned char* p, bytefilter f) {
    return avx2::classify(p, f);
  }
  [[gnu::target("avx2,bmi,bmi2")]] static uint64_t candidates(const unsigned char* p,
                                                              bytefilter f) {
    return avx2::candidates(p, f);
  }
};
#endif

}  // namespace orv::textmasks

#endif  // ORVANTIS_TEXTMASKS_H_
