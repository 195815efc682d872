// The reader's block as the in-place reads see it (keyscan.h, the log's
// tally), and the tags they read from it, which the tag table takes
// without a copy (echotags.h).
#ifndef ORVANTIS_BLOCKTEXT_H_
#define ORVANTIS_BLOCKTEXT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textmasks.h"

// The in-place reads run once for each entry of the log: they must be
// inlined into the caller's loop, which the compiler's own weighing does
// not always do.
#if defined(__GNUC__)
#define ORV_HOT_INLINE [[gnu::always_inline]] inline
#else
#define ORV_HOT_INLINE inline
#endif

namespace orv {

/// The eight bytes from p as one word, in memory order.
inline uint64_t load8(const void* p) { return textmasks::loadbytes<uint64_t>(p); }

/// The longest text that two loads of eight hold whole: the key search
/// compares keys, and the tag table looks tags up, in two such words.
inline constexpr size_t twoloads = 2 * sizeof(uint64_t);
/// The longest key the key search looks for.
inline constexpr size_t longestkey = twoloads;
/// The bytes a key compare reads from a word's start: the longest key and
/// the byte behind it.
inline constexpr size_t spelledreach = longestkey + 1;

template <class Form>
class blocktext;

/// A tag read in place from a block that holds at least `readable` bytes
/// from its start, however short the tag: its look-up key is then made
/// from two loads, without a copy. Only a block read in place makes one
/// (blocktext::padded()), which holds `readable` to how far it reads.
class paddedtag {
 public:
  static constexpr ptrdiff_t readable = 8;

  paddedtag() = default;
  std::string_view view() const { return tag_; }

 private:
  template <class Form>
  friend class blocktext;
  explicit paddedtag(std::string_view tag) : tag_(tag) {}

  std::string_view tag_;
};

/// A block's bytes as the in-place reads see them: from any position where
/// roomat() holds, `ahead` bytes may be looked at. That is the 64 bytes of
/// a classified chunk and the bytes a key compare reads from a word that
/// starts among them; a tag that starts among them thus has the
/// paddedtag::readable bytes from its start in the block too, however short
/// it is (padded()). `Form` is the classifier's form (textmasks.h).
template <class Form = textmasks::defaultform>
class blocktext {
 public:
  static constexpr ptrdiff_t ahead = 64 + spelledreach;

  /// The block up to `last`.
  explicit blocktext(const unsigned char* last) : last_(last) {}
  bool roomat(const unsigned char* p) const { return last_ - p >= ahead; }
  /// The end of the block.
  const unsigned char* last() const { return last_; }
  /// The masks of the 64 bytes from p, where roomat(p); firsts as `f` asks.
  ORV_HOT_INLINE textmasks::masks at(const unsigned char* p, textmasks::bytefilter f = {}) const {
    return Form::classify(p, f);
  }
  /// A tag that starts among the 64 bytes from a position where roomat()
  /// held, or that the word form's reads found with paddedtag::readable bytes
  /// from its start in the block.
  ORV_HOT_INLINE paddedtag padded(std::string_view tag) const {
    static_assert(ahead - 64 >= paddedtag::readable);
    assert(last_ - reinterpret_cast<const unsigned char*>(tag.data()) >= paddedtag::readable);
    return paddedtag(tag);
  }
  /// The candidates of the 64 bytes from p, where roomat(p) and p[-1] is
  /// readable.
  ORV_HOT_INLINE uint64_t candidates(const unsigned char* p, textmasks::bytefilter f) const {
    return Form::candidates(p, f);
  }

 private:
  const unsigned char* last_;
};

}  // namespace orv

#endif  // ORVANTIS_BLOCKTEXT_H_
