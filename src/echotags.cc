#include "echotags.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orv {

echotags::echotags() : tags(1), numtag(1, 0), status(1, {0, 0}), echogroup(1, 0) {
  index_.assign(64, indexentry{});
}

uint64_t echotags::hash(std::string_view s) {
  // Eight bytes a step, each mixed in by a multiply; the tail as one word.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  const char* p = s.data();
  size_t n = s.size();
  auto mix = [&h](uint64_t v) {
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    mix(v);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  mix(tail);
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

size_t echotags::probe(std::string_view tag, uint64_t h) const {
  const size_t mask = index_.size() - 1;
  const size_t headlen = std::min(tag.size(), sizeof indexentry::head);
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const indexentry& e = index_[i];
    if (e.slot == 0) return i;
    if (e.hash == h && e.len == tag.size() && std::memcmp(e.head, tag.data(), headlen) == 0 &&
        (tag.size() <= sizeof e.head || tags[e.slot] == tag)) {
      return i;
    }
  }
}

size_t echotags::find(std::string_view tag) const {
  return index_[probe(tag, hash(tag))].slot;
}

void echotags::grow() {
  std::vector<indexentry> index(index_.size() * 2, indexentry{});
  const size_t mask = index.size() - 1;
  for (const indexentry& e : index_) {
    if (e.slot == 0) continue;
    size_t j = e.hash & mask;
    while (index[j].slot != 0) j = (j + 1) & mask;
    index[j] = e;
  }
  index_.swap(index);
}

void echotags::record(std::string_view tag, int64_t count, direction dir) {
  const uint64_t h = hash(tag);
  const size_t i = probe(tag, h);
  if (uint32_t slot = index_[i].slot; slot != 0) {
    numtag[slot] = addcount(numtag[slot], count);
    auto& s = status[slot][static_cast<int>(dir)];
    s = addcount(s, count);
    return;
  }
  const size_t slot = tags.size();
  if (slot > UINT32_MAX - 1 || tag.size() > UINT32_MAX) throw std::bad_alloc();  // index fields are 32-bit
  tags.emplace_back(tag);
  numtag.push_back(count);
  status.push_back({0, 0});
  status.back()[static_cast<int>(dir)] = count;
  echogroup.push_back(0);
  indexentry& e = index_[i];
  e.hash = h;
  e.slot = static_cast<uint32_t>(slot);
  e.len = static_cast<uint32_t>(tag.size());
  std::memcpy(e.head, tag.data(), std::min(tag.size(), sizeof e.head));
  // Keep the index at most half full so probes stay short.
  if (numoftags() * 2 > index_.size()) grow();
}

}  // namespace orv
