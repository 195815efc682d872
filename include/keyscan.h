// The key search of the text readers: the next word that is one of a few
// keys, found in place in the reader's block from the classifier's masks,
// with the plain reads of dosreader taking over wherever the block cannot
// tell (a CR next to word bytes, the end of the block close by).
#ifndef ORVANTIS_KEYSCAN_H_
#define ORVANTIS_KEYSCAN_H_

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

#include "blocktext.h"
#include "dostext.h"
#include "textmasks.h"

namespace orv {

/// What a key compare finds at a word start: a key (its index), no key, or
/// a word left open by a CR among its letters or right behind it, which
/// the block cannot tell about. Held in one int, as cheap to pass.
class spelled {
 public:
  static constexpr spelled nokey() { return spelled(none); }
  static constexpr spelled open() { return spelled(openword); }
  static constexpr spelled key(size_t i) { return spelled(static_cast<int>(i)); }
  constexpr bool iskey() const { return v_ >= 0; }
  constexpr bool isopen() const { return v_ == openword; }
  constexpr bool isnokey() const { return v_ == none; }
  /// The key's index, where iskey().
  constexpr size_t index() const { return static_cast<size_t>(v_); }

 private:
  static constexpr int none = -1;
  static constexpr int openword = -2;
  constexpr explicit spelled(int v) : v_(v) {}
  int v_;
};

/// Words that the key search looks for: one to `mostkeys` keys of 1 to
/// `longestkey` bytes, none with white space, with at most two distinct
/// first bytes. A set that breaks these rules throws std::invalid_argument,
/// so that a constexpr set does not compile. The set refers to the keys'
/// text, which must outlive it.
class keyset {
 public:
  /// The most keys a set may hold.
  static constexpr size_t mostkeys = 4;
  /// The longest key a set may hold (blocktext.h).
  static constexpr size_t longestkey = orv::longestkey;
  /// The bytes spelledat() reads from a word's start (blocktext.h).
  static constexpr size_t spelledreach = orv::spelledreach;

  constexpr keyset(std::initializer_list<std::string_view> keys)
      : keyset(std::span(keys.begin(), keys.size())) {}
  constexpr explicit keyset(std::span<const std::string_view> keys) {
    if (keys.size() == 0 || keys.size() > mostkeys) throw std::invalid_argument("too many keys");
    for (std::string_view k : keys) {
      if (k.empty() || k.size() > longestkey) throw std::invalid_argument("a key's length");
      for (char c : k) {
        if (isblankbyte(static_cast<unsigned char>(c))) throw std::invalid_argument("white space");
      }
      longest_ = std::max(longest_, k.size());
      shortest_ = n_ == 0 ? k.size() : std::min(shortest_, k.size());
      for (char b : k) mayspell_[static_cast<unsigned char>(b)] = 1;
      key& e = keys_[n_++];
      e.text = k;
      e.first = static_cast<unsigned char>(k[0]);
      for (size_t i = 0; i < 2; ++i) {
        e.word[i] = pack8(k, 8 * i, false);
        e.mask[i] = pack8(k, 8 * i, true);
      }
      if ((nfirst_ >= 1 && e.first == first_[0]) || (nfirst_ == 2 && e.first == first_[1]))
        continue;
      if (nfirst_ == 2) throw std::invalid_argument("two distinct first bytes at most");
      first_[nfirst_++] = e.first;
    }
    mayspell_[crbyte] = 1;
    if (nfirst_ == 1) first_[1] = first_[0];
    // The filter lets through every byte that differs from the first of
    // the two only where the two differ.
    filter_.spread = static_cast<unsigned char>(first_[0] ^ first_[1]);
    filter_.value = static_cast<unsigned char>(first_[0] | filter_.spread);
  }

  constexpr size_t size() const { return n_; }
  constexpr std::string_view text(size_t i) const { return keys_[i].text; }
  /// The bytes of a word that a plain read keeps to tell it apart from
  /// every key of the set: one more than its longest key.
  constexpr size_t keep() const { return longest_ + 1; }
  /// The length of the shortest key.
  constexpr size_t shortest() const { return shortest_; }
  /// Whether `b` may stand in a key's bytes as they are written: a byte of
  /// a key, or a CR, which the reads drop.
  constexpr bool mayspell(unsigned char b) const { return mayspell_[b] != 0; }
  /// mayspell() as 1 or 0, for several bytes in one test.
  constexpr unsigned mayspellbit(unsigned char b) const { return mayspell_[b]; }
  /// The bytes a search looks at first: the keys' first bytes, and the few
  /// that differ from them only where they differ from each other.
  textmasks::bytefilter filter() const { return filter_; }

  /// The key equal to `w`, or no key.
  spelled find(std::string_view w) const {
    for (size_t i = 0; i < n_; ++i) {
      if (keys_[i].text == w) return spelled::key(i);
    }
    return spelled::nokey();
  }

  /// The key spelled at c, a word start whose byte passes filter(),
  /// with spelledreach bytes from it readable.
  spelled spelledat(const unsigned char* c) const {
    // Mostly one key starts with c's byte: the branch on it is well
    // guessed, and the compare then runs ahead of what it depends on.
    for (size_t i = 0; i < n_; ++i) {
      if (keys_[i].first != c[0]) continue;
      // A CR at one key's end or first difference leaves every key open.
      if (const spelled k = spelledby(c, i); !k.isnokey()) return k;
    }
    return spelled::nokey();
  }

 private:
  // Whether key i is spelled at c.
  spelled spelledby(const unsigned char* c, size_t i) const {
    const key& k = keys_[i];
    const uint64_t d0 = (load8(c) ^ k.word[0]) & k.mask[0];
    const uint64_t d1 = (load8(c + 8) ^ k.word[1]) & k.mask[1];
    // m: the first byte that differs from the key, or the one behind it.
    const size_t m = d0 != 0 ? firstbyte(d0) : d1 != 0 ? 8 + firstbyte(d1) : k.text.size();
    // The bytes before m are the key's, none of them a CR; a CR at m may
    // be dropped to spell the key or end it, so the block cannot tell.
    if (iscr(c[m])) return spelled::open();
    return m == k.text.size() && isblankbyte(c[m]) ? spelled::key(i) : spelled::nokey();
  }

  // The bytes [at, at + 8) of k as load8() reads them, zero-padded; or with
  // `ones`, 0xFF under each byte of k.
  static constexpr uint64_t pack8(std::string_view k, size_t at, bool ones) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8 && at + i < k.size(); ++i) {
      const uint64_t b = ones ? 0xFF : static_cast<unsigned char>(k[at + i]);
      v |= b << 8 * i;
    }
    return v;
  }
  // The first byte in memory order with a bit set in v, v not 0.
  static size_t firstbyte(uint64_t v) { return static_cast<size_t>(std::countr_zero(v)) / 8; }

  struct key {
    std::string_view text;
    uint64_t word[2] = {0, 0};  // the key's bytes, zero-padded, as load8() reads them
    uint64_t mask[2] = {0, 0};  // 0xFF under each byte of the key
    unsigned char first = 0;
  };
  key keys_[mostkeys] = {};
  size_t n_ = 0;
  size_t longest_ = 0;
  size_t shortest_ = 0;
  unsigned char mayspell_[256] = {};
  unsigned char first_[2] = {0, 0};
  size_t nfirst_ = 0;
  textmasks::bytefilter filter_;
};

/// The masks of the 64 bytes from `base` that a key search classified in
/// full; none while base is null.
struct keychunk {
  const unsigned char* base = nullptr;
  textmasks::masks m{0, 0, 0};
};

/// The last white-space byte that is no CR in [from, c), or `from`: where
/// the plain reads go on when the search cannot tell about c.
inline const unsigned char* settlebefore(const unsigned char* from, const unsigned char* c) {
  for (; c - from >= 64; c -= 64) {
    const textmasks::masks m = textmasks::classify(c - 64, {});
    if (const uint64_t safe = textmasks::separators(m); safe != 0) {
      return c - 1 - std::countl_zero(safe);
    }
  }
  while (c != from) {
    --c;
    if (isseparator(*c)) return c;
  }
  return from;
}

/// Where a search for `keys` from `from` in the block up to `last` may
/// start instead: white space that is no CR, or `from`, with no key
/// starting before it. A key as it is written, CRs and all, is a run of at
/// least shortest() bytes that mayspell(), none of them alone: a look at
/// every shortest()-th byte, and at its two neighbours where it may spell
/// one, passes over text without such runs (text before the window holds
/// no "----------" but the date headers).
inline const unsigned char* skipnokeys(const unsigned char* from, const unsigned char* last,
                                       const keyset& keys) {
  const auto step = static_cast<ptrdiff_t>(keys.shortest());
  if (step < 4 || last - from <= step) return from;
  // Every key starts behind the samples below q, at q - step + 1 or later.
  const unsigned char* q = from + step - 1;
  for (;;) {
    // Four samples at a time while none of them may spell a key: one
    // branch for the four.
    while (last - q > 1 + 3 * step &&
           (keys.mayspellbit(q[0]) | keys.mayspellbit(q[step]) | keys.mayspellbit(q[2 * step]) |
            keys.mayspellbit(q[3 * step])) == 0) {
      q += 4 * step;
    }
    // Then those four (or the last few) one by one.
    for (const unsigned char* const next = q + 4 * step; q != next; q += step) {
      if (last - q <= 1) return settlebefore(from, q - step + 1);
      if (keys.mayspell(*q) && (keys.mayspell(q[-1]) || keys.mayspell(q[1]))) {
        return settlebefore(from, q - step + 1);
      }
    }
  }
}

/// What the key search found: a key, and `at` its first byte; or no key,
/// and `at` the point the plain reads go on from: white space that is no
/// CR, or the search's start.
struct keyhit {
  spelled found = spelled::nokey();
  const unsigned char* at = nullptr;
};
/// No key up to `at`.
constexpr keyhit nokeyupto(const unsigned char* at) { return {spelled::nokey(), at}; }

/// The judgement of a candidate `at` of a search from `from`: a byte that
/// passes the keys' filter behind a low byte (islowbyte()). True when the
/// search ends there, with `hit` what it found: the key spelled at `at`,
/// or no key up to where the plain reads go on, where a CR before `at`
/// may join it to the word before, or where a CR in it leaves the key open.
/// False when no word starts there (another control byte before it) or
/// the word is no key: the search goes on.
ORV_HOT_INLINE bool judged(const unsigned char* from, const unsigned char* at, const keyset& keys,
                           keyhit& hit) {
  if (iscr(at[-1])) {
    hit = nokeyupto(settlebefore(from, at));
    return true;
  }
  if (!isseparator(at[-1])) return false;
  const spelled k = keys.spelledat(at);
  if (k.iskey()) {
    hit = {k, at};
    return true;
  }
  if (k.isopen()) {
    hit = nokeyupto(settlebefore(from, at));
    return true;
  }
  return false;
}

/// Looks in place for the first word from `from` on that is one of `keys`,
/// as word reads from `from` would meet it: a word starts at `from` unless
/// it is white space, and wherever the last byte before it that is no CR
/// is white space. Stops before the first place it cannot tell about.
///
/// The chunk from `from` on is classified in full, and on a hit in it `c`
/// is that chunk, for the words behind the key; else `c` is none. The
/// chunks behind it are looked at through their candidates only.
template <class Form>
ORV_HOT_INLINE keyhit findkey(const blocktext<Form>& text, const unsigned char* from,
                              const keyset& keys, keychunk& c) {
  const textmasks::bytefilter f = keys.filter();
  c.base = nullptr;
  if (!text.roomat(from)) return nokeyupto(from);
  c = {from, text.at(from, f)};
  // A word may start at `from`, bit 0. The word starts among the filter's
  // bytes: wordstarts() less its ~blank, as spelledat() finds no key at
  // white space (spelled so, the loop costs a few instructions less an
  // entry).
  for (uint64_t s = c.m.firsts & textmasks::behind(c.m.blank, 1); s != 0; s &= s - 1) {
    const auto i = static_cast<unsigned>(std::countr_zero(s));
    // A CR before the word may join it to the one before it.
    const spelled k =
        (textmasks::behind(c.m.cr) >> i & 1) != 0 ? spelled::open() : keys.spelledat(c.base + i);
    if (k.iskey()) return {k, c.base + i};
    if (k.isopen()) return nokeyupto(settlebefore(from, c.base + i));
  }
  // The chunks behind it, candidates only.
  const unsigned char* base = c.base + 64;
  c.base = nullptr;
  for (; text.roomat(base); base += 64) {
    for (uint64_t s = text.candidates(base, f); s != 0; s &= s - 1) {
      if (keyhit hit; judged(from, base + std::countr_zero(s), keys, hit)) return hit;
    }
  }
  return nokeyupto(settlebefore(from, base));
}

/// findkey() in the word form, the form of the machines without vectors
/// (textmasks.h): a byte at a time, passing over bytes that no key starts
/// with a register at a time. Building masks of 64 bytes a register at a
/// time costs more there than reading the few bytes of an entry one by
/// one. The same hits and the same points to go on from; `c` is always
/// none.
ORV_HOT_INLINE keyhit findkey(const blocktext<textmasks::wordform>& text, const unsigned char* from,
                              const keyset& keys, keychunk& c) {
  using namespace textmasks::words;
  const textmasks::bytefilter f = keys.filter();
  c.base = nullptr;
  // A word is looked at where the bytes spelledat() reads are in the block.
  if (text.last() - from < static_cast<ptrdiff_t>(keyset::spelledreach)) return nokeyupto(from);
  const unsigned char* const end = text.last() - keyset::spelledreach + 1;
  // A word may start at `from`.
  if (textmasks::plain::passes(*from, f)) {
    const spelled k = keys.spelledat(from);
    if (k.iskey()) return {k, from};
    if (k.isopen()) return nokeyupto(from);
  }
  for (const unsigned char* p = from + 1; p < end;) {
    const unsigned char* at = p;
    if (end - p >= static_cast<ptrdiff_t>(wordbytes)) {
      // Behind a low byte, as candidates() has it.
      const word pass = filterbytes(load(p), f);
      const word hits = pass != 0 ? pass & lowbytes(load(p - 1)) : 0;
      if (hits == 0) {
        p += wordbytes;
        continue;
      }
      at = p + static_cast<unsigned>(std::countr_zero(hits)) / 8;
    } else if (!textmasks::plain::passes(*p, f) || !islowbyte(p[-1])) {
      ++p;
      continue;
    }
    p = at + 1;
    if (keyhit hit; judged(from, at, keys, hit)) return hit;
  }
  return nokeyupto(settlebefore(from, end));
}

/// Whether findword() passes over text by skipnokeys() first: where the
/// default form builds its masks a register at a time (callgrind, the
/// header search before a week of a hub's log: 1.18 against 2.71 million
/// instructions). With SSE2 it takes fewer instructions too (1.14 against
/// 1.58) but more time (200 MB, medians of eleven by turns: 0.028 against
/// 0.023 s), the masks' loads and compares running side by side.
#if defined(ORVANTIS_SSE2)
inline constexpr bool findskips = false;
#else
inline constexpr bool findskips = true;
#endif

/// Reads words, as word() would one after another, until one equals one of
/// `keys`, and returns that key; no key when the file ends first. The
/// words passed over are never stored: most of them are never even read,
/// the search runs in place over the block. `skip`: pass over text by
/// skipnokeys() first (the same words found either way).
spelled findword(dosreader& r, const keyset& keys, bool skip = findskips);

}  // namespace orv

#endif  // ORVANTIS_KEYSCAN_H_
