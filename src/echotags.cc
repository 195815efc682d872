#include "echotags.h"

#include <new>

namespace orv {

echotags::echotags() : tags(1), numtag(1, 0), status(1, {0, 0}), echogroup(1, 0) {
  index_.assign(64, 0);
  hashes_.assign(64, 0);
}

uint64_t echotags::hash(std::string_view s) {
  // FNV-1a: short tags, few collisions, no dependencies.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

size_t echotags::find(std::string_view tag) const {
  uint64_t h = hash(tag);
  size_t mask = index_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    uint32_t slot = index_[i];
    if (slot == 0) return 0;
    if (hashes_[i] == h && tags[slot] == tag) return slot;
  }
}

void echotags::grow() {
  std::vector<uint32_t> index(index_.size() * 2, 0);
  std::vector<uint64_t> hashes(index.size(), 0);
  size_t mask = index.size() - 1;
  for (size_t i = 0; i < index_.size(); ++i) {
    if (index_[i] == 0) continue;
    size_t j = hashes_[i] & mask;
    while (index[j] != 0) j = (j + 1) & mask;
    index[j] = index_[i];
    hashes[j] = hashes_[i];
  }
  index_.swap(index);
  hashes_.swap(hashes);
}

void echotags::record(std::string_view tag, int64_t count, direction dir) {
  uint64_t h = hash(tag);
  size_t mask = index_.size() - 1;
  size_t i = h & mask;
  for (;; i = (i + 1) & mask) {
    uint32_t slot = index_[i];
    if (slot == 0) break;
    if (hashes_[i] == h && tags[slot] == tag) {
      numtag[slot] = addcount(numtag[slot], count);
      auto& s = status[slot][static_cast<int>(dir)];
      s = addcount(s, count);
      return;
    }
  }
  size_t slot = tags.size();
  if (slot > UINT32_MAX - 1) throw std::bad_alloc();  // the index holds 32-bit slots
  tags.emplace_back(tag);
  numtag.push_back(count);
  status.push_back({0, 0});
  status.back()[static_cast<int>(dir)] = count;
  echogroup.push_back(0);
  index_[i] = static_cast<uint32_t>(slot);
  hashes_[i] = h;
  // Keep the index at most half full so probes stay short.
  if (numoftags() * 2 > index_.size()) grow();
}

}  // namespace orv
