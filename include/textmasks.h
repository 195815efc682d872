// The classifier of the text readers: 64 bytes of DOS text turned into bit
// masks, bit i telling about byte i, by the rules of textbytes.h. Only the
// readers and their headers include this header.
//
// The forms, and which target runs which (the tally of the log, the hot
// path, picks among those compiled at run time: textwidth, logread.h):
//
//   form   masks built          built for                  why
//   plain  a byte at a time     the tests and fuzzers      the rules as written; the
//                               only                       others are held to it
//   word   a register's bytes   every target; the only     no vectors there: the
//          at a time (32 bits   one on DOS, arm64 and a    in-place reads go a byte at
//          on DOS and i686, 64  build with                 a time, passing over bytes no
//          on arm64)            ORVANTIS_WORD_FORM         key starts with a register at
//                                                          a time (keyscan.h)
//   sse2   16 bytes a compare   x86-64 (its baseline);     every x86-64 has SSE2; an
//                               i686 with target           i686 may not, so there it is
//                               attributes                 taken where cpuid tells it
//   avx2   32 bytes a compare   x86-64 and i686, with      most x86 processors since
//                               target attributes          2013: taken where cpuid
//                                                          tells AVX2, BMI1 and BMI2
//
// The default form (defaultform) is the baseline's: sse2 on x86-64, else
// word. The word form's name is the same everywhere: the CMake option and
// macro ORVANTIS_WORD_FORM (which leaves the vector forms out, so that
// the form of the other machines can be tested and timed on an x86; the
// DOS build sets it, as the 386 has no cpuid to ask), textwidth::word, and
// textmasks::wordform. Every form must give the plain form's masks; the
// tests (TextMasks.*) hold each to it.
#ifndef ORVANTIS_TEXTMASKS_H_
#define ORVANTIS_TEXTMASKS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textbytes.h"

// ORVANTIS_VECTORS: the sse2 and avx2 forms are compiled; ORVANTIS_SSE2 as
// well: the baseline has SSE2, which is then the default form.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(ORVANTIS_WORD_FORM)
#define ORVANTIS_VECTORS 1
#include <immintrin.h>
#if defined(__SSE2__)
#define ORVANTIS_SSE2 1
#endif
#endif

namespace orv::textmasks {

/// The bytes from p as a W, the byte at p its lowest (textbytes.h).
template <class W>
inline W loadbytes(const void* p) {
  W v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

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
    bits |= uint64_t{passes(p[i], f) && islowbyte(p[i - 1])} << i;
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

/// `b` in every byte of a word.
constexpr word each(unsigned char b) { return static_cast<word>(~word{0} / 0xFF * b); }
constexpr word top = each(0x80);
constexpr word low7 = each(0x7F);

inline word load(const unsigned char* p) { return loadbytes<word>(p); }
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
  return (atleast(w7, firstcontrolblank) & ~atleast(w7, lastcontrolblank + 1) & ~w) |
         bytesequal(w, blankbyte);
}
/// The top bit of each byte of w that is a low byte (islowbyte()).
constexpr word lowbytes(word w) { return ~(atleast(w & low7, lowbyte + 1) | w) & top; }
constexpr word filterbytes(word w, bytefilter f) { return bytesequal(w | each(f.spread), f.value); }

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
      cr |= gather(bytesequal(w, crbyte)) << i;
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
      bits |= uint64_t{gather(pass & lowbytes(load(p + i - 1)))} << i;
    }
  }
  return bits;
}

/// Whether w has a byte that is 0: the top bits it sets may be wrong above
/// the lowest 0 byte, never where w has none.
constexpr word haszero(word w) { return (w - each(1)) & ~w & top; }

/// The first byte `b` in [p, e), or e: four registers a branch, then the
/// four that hold it a byte at a time. Where the C library's memchr() goes
/// a byte at a time (DJGPP's) or in vectors that qemu runs slowly, the
/// word form's builds take this one.
inline const unsigned char* findbyte(const unsigned char* p, const unsigned char* e,
                                     unsigned char b) {
  const word pattern = each(b);
  for (; e - p >= static_cast<ptrdiff_t>(4 * wordbytes); p += 4 * wordbytes) {
    const word w0 = load(p) ^ pattern;
    const word w1 = load(p + wordbytes) ^ pattern;
    const word w2 = load(p + 2 * wordbytes) ^ pattern;
    const word w3 = load(p + 3 * wordbytes) ^ pattern;
    if ((haszero(w0) | haszero(w1) | haszero(w2) | haszero(w3)) != 0) break;
  }
  while (p != e && *p != b) ++p;
  return p;
}

}  // namespace words

#if defined(ORVANTIS_VECTORS)
// The byte rules of textbytes.h as constants of the vector forms: the
// control blanks moved to the smallest signed bytes, so that one signed
// compare tells them.
constexpr char controlshift = static_cast<char>(firstcontrolblank + 0x80);
constexpr char controlbelow = static_cast<char>(-128 + (lastcontrolblank - firstcontrolblank + 1));

// The sse2 form: compiled for SSE2 where the baseline lacks it (i686),
// and then called only from code compiled for it, where usable().
#if defined(ORVANTIS_SSE2)
#define ORV_SSE2_TARGET
#else
#define ORV_SSE2_TARGET gnu::target("sse2")
#endif
namespace sse2 {

/// Whether this processor runs SSE2: every x86-64 does.
inline bool usable() {
#if defined(ORVANTIS_SSE2)
  return true;
#else
  return __builtin_cpu_supports("sse2");
#endif
}

[[ORV_SSE2_TARGET, gnu::always_inline]] inline masks classify(const unsigned char* p,
                                                              bytefilter f) {
  const __m128i spread = _mm_set1_epi8(static_cast<char>(f.spread));
  const __m128i value = _mm_set1_epi8(static_cast<char>(f.value));
  masks m{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(controlshift));
    const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(blankbyte)),
                                   _mm_cmplt_epi8(d, _mm_set1_epi8(controlbelow)));
    const __m128i r = _mm_cmpeq_epi8(v, _mm_set1_epi8(crbyte));
    const __m128i c = _mm_cmpeq_epi8(_mm_or_si128(v, spread), value);
    m.blank |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(b))} << (16 * i);
    m.cr |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(r))} << (16 * i);
    m.firsts |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(c))} << (16 * i);
  }
  return m;
}

[[ORV_SSE2_TARGET, gnu::always_inline]] inline uint64_t candidates(const unsigned char* p,
                                                                   bytefilter f) {
  const __m128i spread = _mm_set1_epi8(static_cast<char>(f.spread));
  const __m128i value = _mm_set1_epi8(static_cast<char>(f.value));
  const __m128i low = _mm_set1_epi8(static_cast<char>(lowbyte));
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i - 1));
    const __m128i c = _mm_cmpeq_epi8(_mm_or_si128(v, spread), value);
    const __m128i l = _mm_cmpeq_epi8(_mm_min_epu8(prev, low), prev);  // islowbyte()
    bits |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(c, l)))} << (16 * i);
  }
  return bits;
}

}  // namespace sse2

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
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(controlshift));
    const __m256i b = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(blankbyte)),
                                      _mm256_cmpgt_epi8(_mm256_set1_epi8(controlbelow), d));
    const __m256i r = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(crbyte));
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
  const __m256i low = _mm256_set1_epi8(static_cast<char>(lowbyte));
  uint64_t bits = 0;
  for (int i = 0; i < 2; ++i) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i - 1));
    const __m256i c = _mm256_cmpeq_epi8(_mm256_or_si256(v, spread), value);
    const __m256i l = _mm256_cmpeq_epi8(_mm256_min_epu8(prev, low), prev);  // islowbyte()
    bits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(c, l)))}
            << (32 * i);
  }
  return bits;
}

}  // namespace avx2
#endif

#if defined(ORVANTIS_SSE2)
using sse2::candidates;
using sse2::classify;
#else
using words::candidates;
using words::classify;
#endif

/// The forms as types, for code that is compiled once for each. The
/// vector forms are not always inlined: a template compiled for every
/// processor may name them; a function compiled for the form with every
/// call inlined into it (gnu::flatten) takes them in whole.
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
#if defined(ORVANTIS_VECTORS)
struct sse2form {
  [[ORV_SSE2_TARGET]] static masks classify(const unsigned char* p, bytefilter f) {
    return sse2::classify(p, f);
  }
  [[ORV_SSE2_TARGET]] static uint64_t candidates(const unsigned char* p, bytefilter f) {
    return sse2::candidates(p, f);
  }
};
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
