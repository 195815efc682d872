// The echo tag table: every tag met in the log, its message counts and its
// echo-area group. Slots are numbered from 1 in the order the tags were first
// met, which is also the order of the rows in the reports; slot 0 stays empty.
#ifndef ORVANTIS_ECHOTAGS_H_
#define ORVANTIS_ECHOTAGS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

enum class direction { incoming = 0, outgoing = 1 };

/// Counts are 64-bit signed and add modulo 2^64, so no log can make them
/// overflow into undefined behaviour.
class echotags {
 public:
  echotags();

  /// Records `count` messages of `tag` in direction `dir`: adds them to the
  /// tag's slot, or to a new slot at the end when the tag is new. Tags are
  /// exact, case-sensitive byte strings.
  void record(std::string_view tag, int64_t count, direction dir);

  /// The slot holding `tag`, or 0 when it is not in the table.
  size_t find(std::string_view tag) const;

  void setgroup(size_t slot, unsigned char letter) { echogroup[slot] = letter; }

  /// Number of slots in use; valid slots are 1 to numoftags().
  size_t numoftags() const { return tags.size() - 1; }

  /// Total messages of slot x, incoming plus outgoing.
  int64_t numtag(size_t x) const { return index_[where_[x]].numtag; }
  /// Messages of slot x: [0] incoming (tossed), [1] outgoing (scanned).
  const std::array<int64_t, 2>& status(size_t x) const { return index_[where_[x]].status; }

  // Parallel tables indexed by slot.
  std::vector<std::string> tags;
  std::vector<unsigned char> echogroup;  // 0: no group

 private:
  // A tag's look-up key: its length, and two words that hold a tag of up to
  // 16 bytes whole (its first and last bytes, loaded overlapping), so that
  // most look-ups settle in one entry of the index without touching tags.
  struct tagkey {
    uint64_t a;
    uint64_t b;
    size_t len;
    uint64_t hash;
  };
  // The counts live in the index entry too, so that recording an entry
  // touches one place in memory, however many tags there are.
  struct indexentry {
    uint64_t hash;
    uint64_t a;
    uint64_t b;
    uint32_t slot;  // 0: free
    uint32_t len;
    int64_t numtag;
    std::array<int64_t, 2> status;
  };

  static tagkey keyof(std::string_view tag);
  /// The index position holding `tag`, or the free one where it would go.
  size_t probe(std::string_view tag, const tagkey& k) const;
  void grow();

  std::vector<indexentry> index_;  // size a power of two, at most half full
  std::vector<size_t> where_;      // slot -> its index position; slot 0 unused
};

/// Adds two counts modulo 2^64.
inline int64_t addcount(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace orv

#endif  // ORVANTIS_ECHOTAGS_H_
