// The echo tag table: every tag met in the log, its message counts and its
// echo-area group. Slots are numbered from 1 in the order the tags were first
// met, which is also the order of the rows in the reports; slot 0 stays empty.
#ifndef ORVANTIS_ECHOTAGS_H_
#define ORVANTIS_ECHOTAGS_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocktext.h"

namespace orv {

/// Adds two counts modulo 2^64.
inline int64_t addcount(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

/// The direction of an entry's messages, which indexes `status`: 0
/// incoming (tossed), 1 outgoing (scanned). A new direction is a new value
/// before `directions` and a row of the log's entry table (logread.h).
enum class direction : unsigned char { incoming = 0, outgoing = 1 };
/// How many directions there are: the counts of one tag, one a direction.
inline constexpr size_t directions = 2;
using dircounts = std::array<int64_t, directions>;

/// Counts are 64-bit signed and add modulo 2^64, so no log can make them
/// overflow into undefined behaviour.
class echotags {
 public:
  echotags();

  /// Records `count` messages of `tag` in direction `dir`: adds them to the
  /// tag's slot, or to a new slot at the end when the tag is new. Tags are
  /// exact, case-sensitive byte strings.
  void record(std::string_view tag, int64_t count, direction dir);
  /// An entry of the log, its tag read in place.
  struct entry {
    paddedtag tag;
    int64_t count;
    direction dir;
  };
  /// The longest tag whose look-up key holds it whole: two words of eight.
  static constexpr size_t shortlength = twoloads;

  /// Records one entry, as record() would.
  void record(const entry& e) {
    if (e.tag.view().size() > shortlength) {
      record(e.tag.view(), e.count, e.dir);
      return;
    }
    addshort(shortkey(e.tag), e.tag.view(), e.count, e.dir);
  }

  /// Entries read in place, recorded in order as record() would one by
  /// one: at once in a small table; in a large one a batch at a time, whose
  /// look-ups are started ahead so that their waits for memory overlap.
  /// The one place that decides which. flush() before the tags' bytes go.
  class entrybatch {
   public:
    explicit entrybatch(echotags& table) : table_(table) {}
    void add(const entry& e) {
      if (!table_.large_) {
        table_.record(e);
        return;
      }
      items_[n_++] = e;
      if (n_ == size) flush();
    }
    void flush() {
      table_.recordahead(std::span<const entry>(items_, n_));
      n_ = 0;
    }

   private:
    // Large enough that a large table's look-ups, started ahead, overlap
    // over most of the batch.
    static constexpr size_t size = 256;
    echotags& table_;
    entry items_[size];
    size_t n_ = 0;
  };

  /// The slot holding `tag`, or 0 when it is not in the table.
  size_t find(std::string_view tag) const;

  void setgroup(size_t slot, unsigned char letter) { groups_[slot] = letter; }

  /// Number of slots in use; valid slots are 1 to numoftags().
  size_t numoftags() const { return tags_.size() - 1; }

  /// The tag of slot x.
  const std::string& tag(size_t x) const { return tags_[x]; }
  /// The echo-area group of slot x; 0 for none.
  unsigned char group(size_t x) const { return groups_[x]; }

  /// Total messages of slot x, of every direction.
  int64_t numtag(size_t x) const {
    int64_t n = 0;
    for (int64_t c : status(x)) n = addcount(n, c);
    return n;
  }
  /// Messages of slot x by direction: [0] incoming (tossed), [1] outgoing
  /// (scanned).
  const dircounts& status(size_t x) const { return index_[where_[x]].status; }

 private:
  // A tag's look-up key: its length, and two words that hold a tag of up to
  // shortlength bytes whole (up to 8: its bytes, zero-padded, and 0; up to
  // 16: its first and last eight bytes, overlapping), so that most look-ups settle
  // in one entry of the index without touching tags.
  struct tagkey {
    uint64_t a;
    uint64_t b;
    uint64_t len;
    uint64_t hash;
  };
  // The key of a tag of at most shortlength bytes, the same as keyof()'s.
  static tagkey shortkey(paddedtag padded) {
    const std::string_view tag = padded.view();
    const size_t n = tag.size();
    assert(n <= shortlength);
    // No branch on the length, which changes from one entry to the next.
    const shortkeymask& m = shortkeymasks[n];
    tagkey k;
    k.len = n;
    k.a = load8(tag.data()) & m.a;
    k.b = load8(tag.data() + m.boffset) & m.b;
    k.hash = hashof(k.a, k.b, k.len);
    return k;
  }
  // For a tag of n <= shortlength bytes: the bytes of the word from its start that
  // are the tag's own, and where the second word starts and which of its
  // bytes count (none up to 8 bytes).
  struct shortkeymask {
    uint64_t a;
    uint64_t b;
    size_t boffset;
  };
  static constexpr std::array<shortkeymask, shortlength + 1> shortkeymasks = [] {
    std::array<shortkeymask, shortlength + 1> t{};
    for (size_t n = 0; n <= shortlength; ++n) {
      const size_t own = std::min<size_t>(n, 8);
      uint64_t a = 0;
      for (size_t i = 0; i < own; ++i) a |= uint64_t{0xFF} << 8 * i;
      t[n] = {a, n > 8 ? ~uint64_t{0} : 0, std::max<size_t>(n, 8) - 8};
    }
    return t;
  }();

  // The counts live in the index entry too, so that recording an entry
  // touches one place in memory, however many tags there are.
  struct indexentry {
    uint64_t a;
    uint64_t b;
    uint32_t slot;  // 0: free
    uint32_t len;
    dircounts status;
  };

  // Multiplicative hashing: an index position is taken from the top bits
  // of the product, which depend on every bit of the key.
  static uint64_t hashof(uint64_t a, uint64_t b, uint64_t len) {
    return (a ^ std::rotl(b, 29) ^ len) * 0x9E3779B97F4A7C15ull;
  }
  size_t home(uint64_t hash) const { return static_cast<size_t>(hash >> shift_); }
  static tagkey keyof(std::string_view tag);
  // Records the entries of a batch in order, as record() would one by one,
  // each look-up started ahead.
  void recordahead(std::span<const entry> batch);
  /// The index position holding `tag`, or the free one where it would go.
  size_t probe(std::string_view tag, const tagkey& k) const {
    if (k.len <= shortlength) return probeshort(k);
    for (size_t i = home(k.hash);; i = (i + 1) & mask_) {
      const indexentry& e = index_[i];
      if (e.slot == 0 || (e.a == k.a && e.b == k.b && e.len == k.len && tags_[e.slot] == tag)) {
        return i;
      }
    }
  }
  // probe() for a tag of at most shortlength bytes: its two words are the
  // whole tag.
  size_t probeshort(const tagkey& k) const {
    for (size_t i = home(k.hash);; i = (i + 1) & mask_) {
      const indexentry& e = index_[i];
      if (e.slot == 0 || (e.a == k.a && e.b == k.b && e.len == k.len)) return i;
    }
  }
  void add(const tagkey& k, std::string_view tag, int64_t count, direction dir) {
    addat(probe(tag, k), k, tag, count, dir);
  }
  void addshort(const tagkey& k, std::string_view tag, int64_t count, direction dir) {
    addat(probeshort(k), k, tag, count, dir);
  }
  void addat(size_t i, const tagkey& k, std::string_view tag, int64_t count, direction dir) {
    indexentry& e = index_[i];
    if (e.slot == 0) {
      insert(i, k, tag, count, dir);
      return;
    }
    auto& c = e.status[static_cast<size_t>(dir)];
    c = addcount(c, count);
  }
  // k by value: were its address to reach this call, the key of every entry
  // would live in memory instead of in registers.
  void insert(size_t i, tagkey k, std::string_view tag, int64_t count, direction dir);
  void grow();

  // Parallel tables indexed by slot.
  std::vector<std::string> tags_;
  std::vector<unsigned char> groups_;  // 0: no group
  std::vector<indexentry> index_;      // size a power of two, a quarter or half full
  size_t mask_ = 0;                    // index_.size() - 1
  unsigned shift_ = 64;                // 64 - log2(index_.size())
  bool large_ = false;                 // the index takes more than a megabyte
  std::vector<size_t> where_;          // slot -> its index position; slot 0 unused
};

}  // namespace orv

#endif  // ORVANTIS_ECHOTAGS_H_
