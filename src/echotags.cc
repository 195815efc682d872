#include "echotags.h"

#include <bit>
#include <cstring>
#include <new>

namespace orv {

echotags::echotags() : tags_(1), groups_(1, 0), where_(1, 0) {
  index_.assign(64, indexentry{});
  mask_ = index_.size() - 1;
  shift_ = static_cast<unsigned>(64 - std::countr_zero(index_.size()));
}

echotags::tagkey echotags::keyof(std::string_view tag) {
  const char* p = tag.data();
  const size_t n = tag.size();
  tagkey k;
  k.len = n;
  if (n <= 8) {
    unsigned char bytes[8] = {};
    if (n != 0) std::memcpy(bytes, p, n);
    k.a = load8(bytes);
    k.b = 0;
    k.hash = hashof(k.a, k.b, k.len);
    return k;
  }
  k.a = load8(p);
  k.b = load8(p + n - 8);
  uint64_t h = hashof(k.a, k.b, k.len);
  // Longer tags: every byte between counts too, eight a step.
  for (size_t i = 8; i + 8 < n; i += 8) h = hashof(h, load8(p + i), i);
  k.hash = h;
  return k;
}

void echotags::record(std::string_view tag, int64_t count, direction dir) {
  add(keyof(tag), tag, count, dir);
}

void echotags::recordahead(std::span<const entry> batch) {
  // Each look-up is started `ahead` entries before it is done, so that the
  // waits for memory overlap with the work in between.
  constexpr size_t ahead = 16;
  tagkey keys[ahead];
  auto start = [&](size_t i) {
    const std::string_view tag = batch[i].tag.view();
    keys[i % ahead] = tag.size() > shortlength ? keyof(tag) : shortkey(batch[i].tag);
#if defined(__GNUC__)
    __builtin_prefetch(&index_[home(keys[i % ahead].hash)]);
#endif
  };
  const size_t n = batch.size();
  for (size_t i = 0; i < std::min(ahead, n); ++i) start(i);
  for (size_t i = 0; i < n; ++i) {
    const tagkey k = keys[i % ahead];
    if (i + ahead < n) start(i + ahead);
    add(k, batch[i].tag.view(), batch[i].count, batch[i].dir);
  }
}

size_t echotags::find(std::string_view tag) const { return index_[probe(tag, keyof(tag))].slot; }

void echotags::grow() {
  std::vector<indexentry> index(index_.size() * 2, indexentry{});
  const size_t mask = index.size() - 1;
  const unsigned shift = shift_ - 1;
  for (const indexentry& e : index_) {
    if (e.slot == 0) continue;
    size_t j = static_cast<size_t>(keyof(tags_[e.slot]).hash >> shift);
    while (index[j].slot != 0) j = (j + 1) & mask;
    index[j] = e;
    where_[e.slot] = j;
  }
  index_.swap(index);
  mask_ = index_.size() - 1;
  shift_ = shift;
  large_ = index_.size() * sizeof(indexentry) > (size_t{1} << 20);
}

void echotags::insert(size_t i, tagkey k, std::string_view tag, int64_t count, direction dir) {
  const size_t slot = tags_.size();
  if (slot > UINT32_MAX - 1 || tag.size() > UINT32_MAX)
    throw std::bad_alloc();  // index fields are 32-bit
  tags_.emplace_back(tag);
  groups_.push_back(0);
  where_.push_back(i);
  indexentry& e = index_[i];
  e = {k.a, k.b, static_cast<uint32_t>(slot), static_cast<uint32_t>(tag.size()), {}};
  e.status[static_cast<size_t>(dir)] = count;
  // Keep a small index at most a quarter full: probes mostly end at the
  // first entry, and the branch that tells is then rarely guessed wrong. A
  // large one waits for memory anyway and may be half full: it then takes
  // fewer cache lines and pages.
  if (numoftags() * (large_ ? 2 : 4) > index_.size()) grow();
}

}  // namespace orv
