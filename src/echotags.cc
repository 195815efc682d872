#include "echotags.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orv {

echotags::echotags() : tags(1), echogroup(1, 0), where_(1, 0) {
  index_.assign(64, indexentry{});
}

namespace {

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first and last bytes of a tag of at most 16 bytes as two words, with
// overlapping loads instead of a loop: equal tags of one length give equal
// words and the two words cover every byte.
void ends(const char* p, size_t n, uint64_t& a, uint64_t& b) {
  if (n >= 8) {
    a = load8(p);
    b = load8(p + n - 8);
  } else if (n >= 4) {
    a = load4(p);
    b = load4(p + n - 4);
  } else if (n > 0) {
    a = static_cast<unsigned char>(p[0]) |
        static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
    b = 0;
  } else {
    a = b = 0;
  }
}

inline uint64_t mix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

}  // namespace

echotags::tagkey echotags::keyof(std::string_view tag) {
  const char* p = tag.data();
  size_t n = tag.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  // Longer tags: eight bytes a step up to the last sixteen.
  for (; n > 16; n -= 8, p += 8) h = mix(h, load8(p));
  tagkey k;
  ends(p, n, k.a, k.b);
  h = mix(mix(h, k.a), k.b) * 0x94D049BB133111EBull;
  k.hash = h ^ (h >> 29);
  k.len = tag.size();
  return k;
}

size_t echotags::probe(std::string_view tag, const tagkey& k) const {
  const size_t mask = index_.size() - 1;
  for (size_t i = k.hash & mask;; i = (i + 1) & mask) {
    const indexentry& e = index_[i];
    if (e.slot == 0) return i;
    // Up to 16 bytes the two words are the whole tag; beyond, the tag decides.
    if (e.hash == k.hash && e.len == k.len && e.a == k.a && e.b == k.b &&
        (k.len <= 16 || tags[e.slot] == tag)) {
      return i;
    }
  }
}

size_t echotags::find(std::string_view tag) const { return index_[probe(tag, keyof(tag))].slot; }

void echotags::grow() {
  std::vector<indexentry> index(index_.size() * 2, indexentry{});
  const size_t mask = index.size() - 1;
  for (const indexentry& e : index_) {
    if (e.slot == 0) continue;
    size_t j = e.hash & mask;
    while (index[j].slot != 0) j = (j + 1) & mask;
    index[j] = e;
    where_[e.slot] = j;
  }
  index_.swap(index);
}

void echotags::record(std::string_view tag, int64_t count, direction dir) {
  const tagkey k = keyof(tag);
  const size_t i = probe(tag, k);
  indexentry& e = index_[i];
  if (e.slot != 0) {
    e.numtag = addcount(e.numtag, count);
    auto& s = e.status[static_cast<int>(dir)];
    s = addcount(s, count);
    return;
  }
  const size_t slot = tags.size();
  if (slot > UINT32_MAX - 1 || tag.size() > UINT32_MAX)
    throw std::bad_alloc();  // index fields are 32-bit
  tags.emplace_back(tag);
  echogroup.push_back(0);
  where_.push_back(i);
  e = {k.hash, k.a, k.b, static_cast<uint32_t>(slot), static_cast<uint32_t>(tag.size()), count, {0, 0}};
  e.status[static_cast<int>(dir)] = count;
  // Keep the index at most half full so probes stay short.
  if (numoftags() * 2 > index_.size()) grow();
}

}  // namespace orv
