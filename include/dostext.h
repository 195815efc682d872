// DOS text: the reading rules every text file of the program follows, and
// the CR LF writer for the console and the reports.
//
// Reading rules:
//  - every CR (0x0D) is dropped wherever it stands, so CR LF and LF read alike;
//  - a Ctrl-Z (0x1A) ends the file, nothing behind it is read;
//  - white space is exactly 0x09-0x0D and 0x20; bytes 0x80-0xFF are ordinary;
//  - the end of the file counts as met only after a read has tried to go
//    beyond the last byte; taking the last byte does not meet it;
//  - a read that fails leaves its destination unchanged.
// A read error of the source ends the input as the end of the file does.
#ifndef ORVANTIS_DOSTEXT_H_
#define ORVANTIS_DOSTEXT_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The block scan's reads run once for each entry of the log: they must be
// inlined into the caller's loop, which the compiler's own weighing of a
// large template does not always do.
#if defined(__GNUC__)
#define ORV_HOT_INLINE [[gnu::always_inline]] inline
#else
#define ORV_HOT_INLINE inline
#endif

namespace orv {

/// A source of raw bytes, read front to back once.
class bytesource {
 public:
  virtual ~bytesource() = default;
  /// Fills up to `n` bytes of `buf`; returns how many. 0 means the end of
  /// the source or a read error: both end the input.
  virtual size_t read(unsigned char* buf, size_t n) = 0;
};

/// Bytes of an open stdio file. Owns the file and closes it.
class filesource : public bytesource {
 public:
  explicit filesource(std::FILE* f) : f_(f) {}
  ~filesource() override;
  filesource(const filesource&) = delete;
  filesource& operator=(const filesource&) = delete;
  size_t read(unsigned char* buf, size_t n) override;

 private:
  std::FILE* f_;
};

/// Bytes held in memory; the caller keeps them alive. For tests and fuzzing.
class memsource : public bytesource {
 public:
  explicit memsource(std::string_view bytes) : rest_(bytes) {}
  /// `chunk` caps each read, so tests can put block seams where they like.
  memsource(std::string_view bytes, size_t chunk) : rest_(bytes), chunk_(chunk) {}
  size_t read(unsigned char* buf, size_t n) override;

 private:
  std::string_view rest_;
  size_t chunk_ = SIZE_MAX;
};

/// True for the six white-space bytes of DOS text.
inline bool isblankbyte(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Eight bytes at a time, as 64-bit words with one flag bit (0x80) a byte.
namespace dostextbits {

inline uint64_t load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

/// 0x80 in each byte of `v` that is zero.
inline uint64_t zerobytes(uint64_t v) {
  constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((v & low7) + low7) | v | low7);
}

/// 0x80 in each byte of `v` that is white space: 0x20, or 0x09 to 0x0D.
inline uint64_t blankbytes(uint64_t v) {
  constexpr uint64_t high = 0x8080808080808080ull;
  uint64_t x = v & 0x7F7F7F7F7F7F7F7Full;          // no carry can leave a byte below
  uint64_t atleast9 = x + 0x7777777777777777ull;   // high bit set from 0x09 on
  uint64_t atleast14 = x + 0x7272727272727272ull;  // high bit set from 0x0E on
  return (atleast9 & ~atleast14 & ~v & high) | zerobytes(v ^ 0x2020202020202020ull);
}

/// 0x80 in each byte of `v` that is at most 0x20: all white space, and the
/// other control bytes, which callers sort out one by one as they are rare.
inline uint64_t lowbytes(uint64_t v) {
  uint64_t x = v & 0x7F7F7F7F7F7F7F7Full;
  return ~(x + 0x5F5F5F5F5F5F5F5Full) & ~v & 0x8080808080808080ull;
}

/// Index of the first byte of a non-zero mask with a bit set, in memory order.
inline size_t firstflag(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(mask)) / 8;
  }
}

/// Clears the first flagged byte, in memory order.
inline uint64_t dropfirst(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return mask & (mask - 1);
  } else {
    return mask & ~(uint64_t{0x80} << (56 - 8 * firstflag(mask)));
  }
}

/// Bit masks of 64 bytes: bit i tells about byte i.
struct chunk {
  uint64_t blank;   // white space, CRs included
  uint64_t cr;      // CR
  uint64_t firsts;  // one of the two bytes asked for
};

// The block scan's two classifiers, in plain code for every target; on
// x86-64 SSE2 forms of the same follow, which must agree with these.
namespace portable {
/// Bit i set where p[i], i in [0, 16), is `f0` or `f1` and p[i-1] is at
/// most 0x20: the places where a word that starts with one of them may
/// begin. p[-1] must be readable.
inline unsigned startbits(const unsigned char* p, unsigned char f0, unsigned char f1) {
  const uint64_t r0 = 0x0101010101010101ull * f0;
  const uint64_t r1 = 0x0101010101010101ull * f1;
  unsigned bits = 0;
  for (unsigned half = 0; half < 2; ++half) {
    const unsigned char* q = p + 8 * half;
    const uint64_t v = load8(q);
    for (uint64_t m = (zerobytes(v ^ r0) | zerobytes(v ^ r1)) & lowbytes(load8(q - 1)); m != 0;
         m = dropfirst(m)) {
      bits |= 1u << (8 * half + firstflag(m));
    }
  }
  return bits;
}

/// The masks of the 64 bytes from p; `firsts` marks `f0` and `f1`.
inline chunk chunkmasks(const unsigned char* p, unsigned char f0, unsigned char f1) {
  chunk c{0, 0, 0};
  for (unsigned i = 0; i < 64; ++i) {
    c.blank |= uint64_t{isblankbyte(p[i])} << i;
    c.cr |= uint64_t{p[i] == 0x0D} << i;
    c.firsts |= uint64_t{p[i] == f0 || p[i] == f1} << i;
  }
  return c;
}
}  // namespace portable

#if defined(__SSE2__)
// Sixteen bytes a step with the SSE2 instructions every x86-64 has.
inline __m128i load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline unsigned startbits(const unsigned char* p, unsigned char f0, unsigned char f1) {
  const __m128i v = load16(p);
  const __m128i prev = load16(p - 1);
  const __m128i first = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(f0))),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(f1))));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(prev, _mm_set1_epi8(0x20)), prev);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first, low)));
}

inline chunk chunkmasks(const unsigned char* p, unsigned char f0, unsigned char f1) {
  const __m128i k0 = _mm_set1_epi8(static_cast<char>(f0));
  const __m128i k1 = _mm_set1_epi8(static_cast<char>(f1));
  chunk c{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = load16(p + 16 * i);
    // 0x09-0x0D become -128 to -124, the five smallest signed bytes.
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0x89)));
    const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x20)),
                                   _mm_cmplt_epi8(d, _mm_set1_epi8(-123)));
    const __m128i r = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D));
    const __m128i f = _mm_or_si128(_mm_cmpeq_epi8(v, k0), _mm_cmpeq_epi8(v, k1));
    c.blank |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(b))} << (16 * i);
    c.cr |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(r))} << (16 * i);
    c.firsts |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(f))} << (16 * i);
  }
  return c;
}
#else
using portable::chunkmasks;
using portable::startbits;
#endif

}  // namespace dostextbits

/// The first white-space byte of [p, e), or e.
inline const unsigned char* findblank(const unsigned char* p, const unsigned char* e) {
  using namespace dostextbits;
  while (e - p >= 8) {
    for (uint64_t m = lowbytes(load8(p)); m != 0; m = dropfirst(m)) {
      const unsigned char* c = p + firstflag(m);
      if (isblankbyte(*c)) return c;
    }
    p += 8;
  }
  while (p != e && !isblankbyte(*p)) ++p;
  return p;
}

/// The first byte of [p, e) that is no white space, or e.
inline const unsigned char* skipblanks(const unsigned char* p, const unsigned char* e) {
  using namespace dostextbits;
  if (p != e && !isblankbyte(*p)) return p;  // mostly so: one blank between words
  while (e - p >= 8) {
    if (uint64_t m = ~blankbytes(load8(p)) & 0x8080808080808080ull; m != 0) {
      return p + firstflag(m);
    }
    p += 8;
  }
  while (p != e && isblankbyte(*p)) ++p;
  return p;
}

/// True for the 52 ASCII letters and nothing else.
inline bool isletter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// Words that dosreader::findword() looks for, prepared once for many calls:
/// one to four keys of 1 to 16 bytes, none with white space, with at most two
/// distinct first bytes. A set that breaks these rules is empty and matches
/// nothing. The set refers to the keys' text, which must outlive it.
class keyset {
 public:
  explicit keyset(std::initializer_list<std::string_view> keys);
  size_t size() const { return n_; }

 private:
  friend class dosreader;
  friend class blockscan;
  /// The key spelled at c, a word start whose byte is a key's first byte,
  /// with 17 bytes behind it in the block: its index, -1 for none, -2 when
  /// a CR among the letters or right behind them leaves it open.
  int spelledat(const unsigned char* c) const;

  struct key {
    uint64_t word[2];  // the key's bytes, zero-padded, as load8() reads them
    uint64_t mask[2];  // 0xFF under each byte of the key
    size_t len;
    unsigned char first;
  };
  std::string_view text_[4];
  key keys_[4];
  size_t n_ = 0;
  uint64_t firsts_[2] = {0, 0};  // distinct first bytes, each repeated eight times
  size_t nfirst_ = 0;
  size_t longest_ = 0;
  // A single key of one byte repeated: searched by skipping, see findword().
  bool run_ = false;
};

inline int keyset::spelledat(const unsigned char* c) const {
  using dostextbits::firstflag;
  using dostextbits::load8;
  const uint64_t w0 = load8(c);
  const uint64_t w1 = load8(c + 8);
  for (size_t i = 0; i < n_; ++i) {
    const key& k = keys_[i];
    if (k.first != c[0]) continue;
    // m: the first byte that differs from the key, or the one behind it.
    const uint64_t d0 = (w0 ^ k.word[0]) & k.mask[0];
    const uint64_t d1 = (w1 ^ k.word[1]) & k.mask[1];
    size_t m = k.len;
    if (d0 != 0) {
      m = firstflag(d0);
    } else if (d1 != 0) {
      m = 8 + firstflag(d1);
    }
    // The bytes before m are the key's, none of them a CR; a CR at m may
    // be dropped to spell the key or end it, so the block cannot tell.
    if (c[m] == 0x0D) return -2;
    if (m == k.len && isblankbyte(c[m])) return static_cast<int>(i);
  }
  return -1;
}

/// Reads DOS text from a byte source in large blocks. Memory stays at one
/// block plus what the caller asks to keep, whatever the file's size.
class dosreader {
 public:
  static constexpr size_t blocksize = 256 * 1024;

  /// `blocksize` is a parameter only so tests can force block seams.
  explicit dosreader(bytesource& src, size_t block = blocksize);

  /// True once a read has tried to go beyond the last byte.
  bool metend() const { return metend_; }

  /// Skips white space, line ends included, none needed.
  void skipblank();

  /// Reads a word: skips white space, takes the longest run of other bytes,
  /// leaves the white-space byte behind it unread. At most `keep` bytes of it
  /// are stored in `out`, the rest is consumed. Fails, leaving `out` as it
  /// was, when the file ends before a word begins.
  bool word(std::string& out, size_t keep = SIZE_MAX);

  /// Consumes a word like word() without storing it.
  bool skipword();

  /// Reads a number: skips white space, takes one optional sign and the
  /// decimal digits behind it, leaves the first other byte unread. The value
  /// is the decimal value modulo 2^64 as a signed 64-bit number. Fails,
  /// leaving `out` unchanged, when no digit follows the sign (the sign stays
  /// consumed, the byte that stopped the read stays unread).
  bool number(int64_t& out);

  /// Reads exactly `n` bytes as they come, white space included. Fails,
  /// leaving `out` unchanged, when fewer than `n` are left.
  bool chars(size_t n, std::string& out);

  /// Reads words, as word() would one after another, until one equals one of
  /// `keys`, and returns its index; -1 when the file ends first. An empty
  /// key set returns -1 at once and reads nothing. The words passed over are
  /// never stored, so this runs at close to the speed of memory.
  int findword(const keyset& keys);

  /// Calls `chunk(first, last)` for consecutive pieces of the next word, in
  /// order, after skipping white space. Returns false, calling nothing, when
  /// the file ends before a word begins. The building block of the word reads.
  template <class Chunk>
  bool eachword(Chunk&& chunk);

 private:
  friend class blockscan;

  /// Reads the next block; false at the end of the input.
  bool fill();
  /// Moves pos_ over CRs, refilling as needed; false at the end of the input.
  bool nextreal();

  bytesource& src_;
  // The block starts on a page: the kernel copies the file into it faster.
  static constexpr std::align_val_t blockalign{4096};
  struct blockdelete {
    void operator()(unsigned char* p) const { ::operator delete[](p, blockalign); }
  };
  std::unique_ptr<unsigned char[], blockdelete> buf_;
  size_t cap_;
  const unsigned char* pos_ = nullptr;
  const unsigned char* end_ = nullptr;
  bool srcdone_ = false;  // source exhausted, failed or Ctrl-Z seen
  bool metend_ = false;
};

template <class Chunk>
bool dosreader::eachword(Chunk&& chunk) {
  skipblank();
  if (pos_ == end_) return false;  // skipblank met the end
  for (;;) {
    const unsigned char* p = findblank(pos_, end_);
    if (p != pos_) chunk(pos_, p);
    pos_ = p;
    if (p != end_ && *p != 0x0D) return true;  // ended by white space
    // At a CR or the end of the block: the word goes on when the next byte
    // that is no CR is a word byte.
    if (!nextreal()) {
      metend_ = true;  // the word ran up to the last byte
      return true;
    }
    if (isblankbyte(*pos_)) return true;
  }
}

/// Reads words in place from the block a dosreader holds, for parsers with
/// a fast path over records that lie wholly inside the block. Every read
/// either gives exactly what the reader's own reads would give, or fails
/// when the block cannot tell: a CR next to word bytes, the end of the block
/// close by. The parser then stops, and the reader goes on from the last
/// point settled (settle(), or findword() itself): the destructor moves the
/// reader there.
class blockscan {
 public:
  /// Starts at the reader's position, which must be on white space that is
  /// no CR, as every read of the reader leaves it; elsewhere every read fails.
  /// findword() looks for `keys`, which must outlive the scan.
  blockscan(dosreader& r, const keyset& keys);
  ~blockscan() { r_.pos_ = settled_; }
  blockscan(const blockscan&) = delete;
  blockscan& operator=(const blockscan&) = delete;

  /// Passes over words, as the reader's findword() would, until one equals
  /// one of the scan's keys and returns its index, settling just before it;
  /// -1 when the block cannot tell, settling as far on as it can.
  int findword();

  /// Looks at the next out.size() words without reading them; false when
  /// the block cannot tell where one of them begins or ends, and then every
  /// later read fails, so that the reader goes on from the settled point,
  /// before the key findword() gave. The words are views into the block,
  /// valid until the reader reads on, and the eight bytes from each word's
  /// start lie in the block, however short the word.
  template <size_t N>
  bool peek(std::span<std::string_view, N> out);
  /// Reads on to the end of `w`, one of the words peek() gave.
  void consume(std::string_view w) {
    p_ = reinterpret_cast<const unsigned char*>(w.data() + w.size());
  }

  /// Marks everything read so far as done.
  void settle() { settled_ = p_; }

 private:
  // Room a classified chunk needs behind its start: its 64 bytes, and the
  // 17 bytes keyset::spelledat() reads from a word that starts in it.
  static constexpr ptrdiff_t room = 64 + 17;

  /// Settles on the last white space before c that is no CR, where no key
  /// starts between the settled point and c; -1.
  int handover(const unsigned char* c);

  // What the scan knows of a chunk of 64 bytes: bit i tells about byte i.
  struct classified {
    uint64_t blank;
    uint64_t cr;
    uint64_t starts;  // a word that begins with a key's first byte starts here
  };
  /// Classifies the 64 bytes from `at`; `prevblank` tells about the byte
  /// before. False when the block has no room for them.
  bool classify(const unsigned char* at, bool prevblank, classified& c);
  /// Classifies the chunk behind the first one.
  bool loadsecond() { return classify(base_ + 64, c0_.blank >> 63 != 0, c1_); }
  /// Moves the chunks on so that x lies in the first one; false when the
  /// block has no room for both.
  bool reach(const unsigned char* x);
  /// The 64 bits of a mask from p_ on, p_ in the first chunk.
  static uint64_t window(uint64_t first, uint64_t second, unsigned o) {
    return first >> o | (second << 1) << (63 - o);
  }
  /// Ends the scan at the settled point: every read fails from here.
  bool stop() {
    p_ = e_ = settled_;
    return false;
  }

  dosreader& r_;
  const keyset& keys_;
  const unsigned char* p_;  // on white space, or on a CR that ends a word
  const unsigned char* e_;
  const unsigned char* settled_;
  // The block is looked at through two classified chunks side by side, from
  // base_ on, so that each byte is classified once however the reads go.
  // c0_.starts keeps only the key candidates not yet looked at.
  const unsigned char* base_;
  classified c0_{0, 0, 0};
  classified c1_{0, 0, 0};
};

inline bool blockscan::classify(const unsigned char* at, bool prevblank, classified& c) {
  if (e_ - at < room) return false;
  const dostextbits::chunk m =
      dostextbits::chunkmasks(at, static_cast<unsigned char>(keys_.firsts_[0]),
                              static_cast<unsigned char>(keys_.firsts_[1]));
  c.blank = m.blank;
  c.cr = m.cr;
  c.starts = m.firsts & (m.blank << 1 | uint64_t{prevblank});
  return true;
}

inline bool blockscan::reach(const unsigned char* x) {
  if (e_ - x < room) return false;  // also every read after a hand-over
  const ptrdiff_t o = x - base_;
  if (o < 64) return true;
  if (o < 128) {
    base_ += 64;
    c0_ = c1_;
    return loadsecond();
  }
  base_ = x;
  return classify(x, isblankbyte(x[-1]), c0_) && loadsecond();
}

ORV_HOT_INLINE int blockscan::findword() {
  const unsigned char* from = p_ + 1;
  if (!reach(from)) return handover(from);
  // Candidates before `from` lie in words read already.
  uint64_t bits = c0_.starts & (~uint64_t{0} << (from - base_));
  for (;;) {
    while (bits == 0) {
      base_ += 64;
      c0_ = c1_;
      if (!loadsecond()) return handover(base_);
      bits = c0_.starts;
    }
    const unsigned char* c = base_ + std::countr_zero(bits);
    bits &= bits - 1;
    // A CR before the word may join it to the one before.
    if (c[-1] == 0x0D) return handover(c);
    const int k = keys_.spelledat(c);
    if (k == -1) continue;
    if (k == -2) return handover(c);
    c0_.starts = bits;
    settled_ = c - 1;
    p_ = c + keys_.keys_[k].len;
    return k;
  }
}

template <size_t N>
ORV_HOT_INLINE bool blockscan::peek(std::span<std::string_view, N> out) {
  if (!reach(p_)) return stop();
  // The next 64 bytes as bit masks. p_ is on white space (bit 0): words
  // start where white space gives way and end where it comes back.
  const auto o = static_cast<unsigned>(p_ - base_);
  const uint64_t blank = window(c0_.blank, c1_.blank, o);
  const uint64_t crs = window(c0_.cr, c1_.cr, o);
  uint64_t starts = ~blank & blank << 1;
  uint64_t ends = blank & ~(blank << 1) & ~uint64_t{1};
  if (out.empty()) return true;
  // The ends of the words asked for: the first out.size() bits of ends.
  uint64_t last = ends;
  for (size_t i = 1; i < out.size(); ++i) last &= last - 1;
  if (last == 0) return stop();  // a word goes on beyond the 64 bytes
  const uint64_t wanted = ends ^ (last & (last - 1));
  // A word ends at a CR only where the CRs give way to white space; mostly
  // a LF follows at once.
  for (uint64_t open = wanted & crs & ~((blank & ~crs) >> 1); open != 0; open &= open - 1) {
    const uint64_t after = ~crs & (~uint64_t{0} << std::countr_zero(open));
    if (after == 0 || (blank >> std::countr_zero(after) & 1) == 0) return stop();
  }
  for (std::string_view& w : out) {
    const auto s = static_cast<unsigned>(std::countr_zero(starts));
    const auto t = static_cast<unsigned>(std::countr_zero(ends));
    w = std::string_view(reinterpret_cast<const char*>(p_) + s, t - s);
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return true;
}

/// Writes DOS text: every '\n' goes out as CR LF, other bytes as they are.
/// Errors are sticky: once a write fails, ok() stays false.
class doswriter {
 public:
  /// Writes to an open file, which the writer does not own.
  explicit doswriter(std::FILE* f) : f_(f) {}
  /// Collects the text in a string, for tests.
  explicit doswriter(std::string* s) : s_(s) {}

  void put(std::string_view text);
  void put(int64_t n);
  /// `n` blanks.
  void blanks(size_t n);

  /// Pushes buffered text to the file; false if anything failed so far.
  bool flush();
  bool ok() const { return ok_; }

 private:
  void raw(const char* p, size_t n);

  std::FILE* f_ = nullptr;
  std::string* s_ = nullptr;
  bool ok_ = true;
};

}  // namespace orv

#endif  // ORVANTIS_DOSTEXT_H_
