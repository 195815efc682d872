#include "logread.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace orv {

namespace {

bool isleap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t monthlength(int64_t mon, int64_t year) {
  switch (mon) {
    case 2:
      return isleap(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

const keyset headerkey{"----------"};
const keyset entrykeys{"Tossed", "Scanned"};  // incoming, outgoing

// Month number of a three-letter abbreviation, or 0 if it names none.
int64_t monthnumber(std::string_view m) {
  static constexpr std::array<std::string_view, 12> names = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == m) return static_cast<int64_t>(i) + 1;
  }
  return 0;
}

bool onorafter(const date& d, const date& first) {
  if (d.year != first.year) return d.year > first.year;
  if (d.mon != first.mon) return d.mon > first.mon;
  return d.day >= first.day;
}

// Reads words until a date header on or after `first` has been read whole.
// False when the log ends first. The fields of a header that cannot be read
// keep the previous header's values (0 before any header).
bool findstart(dosreader& log, const date& first) {
  date hdr;
  std::string tok;
  std::string cmonth;
  for (;;) {
    if (log.findword(headerkey) < 0) return false;
    log.number(hdr.day);
    log.chars(1, tok);
    log.chars(3, cmonth);
    log.chars(1, tok);
    log.number(hdr.year);
    // Once the end is met every later read fails too, so one check will do.
    if (log.metend()) return false;
    if (int64_t m = monthnumber(cmonth); m != 0) hdr.mon = m;
    if (onorafter(hdr, first)) return true;
  }
}

// The word after the keyword, taken a piece at a time: the count, whose
// leading decimal digits after an optional sign give the value modulo 2^64
// (none give 0), or "Packet". A huge word costs no memory.
class countword {
 public:
  void feed(const unsigned char* b, const unsigned char* e) {
    for (const unsigned char* p = b; p != e; ++p, ++len_) {
      const unsigned char c = *p;
      if (digits_) {
        // A sign or a digit also rules out "Packet".
        if (c >= '0' && c <= '9') {
          v_ = v_ * 10 + static_cast<unsigned>(c - '0');
          packet_ = false;
          continue;
        }
        if (len_ == 0 && (c == '+' || c == '-')) {
          negative_ = c == '-';
          packet_ = false;
          continue;
        }
        digits_ = false;
      }
      if (!packet_) return;  // nothing more to learn from this word
      if (len_ >= packet.size() || c != static_cast<unsigned char>(packet[len_])) {
        packet_ = false;
        return;
      }
    }
  }
  void feed(std::string_view w) {
    auto b = reinterpret_cast<const unsigned char*>(w.data());
    feed(b, b + w.size());
  }
  bool ispacket() const { return packet_ && len_ == packet.size(); }
  int64_t value() const { return static_cast<int64_t>(negative_ ? 0 - v_ : v_); }

 private:
  static constexpr std::string_view packet = "Packet";
  size_t len_ = 0;
  bool packet_ = true;
  bool digits_ = true;
  bool negative_ = false;
  uint64_t v_ = 0;
};

// The decimal digits p[0, n), 1 <= n <= sizeof(U), as a word of type U with
// '0's in front to fill it, less '0' from each byte and each pair of digits
// then folded into its first byte; false when one of them is no digit.
// sizeof(U) bytes from p are read. Little-endian: the first byte is the
// highest digit.
template <class U>
bool digitpairs(const char* p, size_t n, U& v) {
  constexpr auto zeros = static_cast<U>(0x3030303030303030ull);  // "00000000"
  constexpr auto high = static_cast<U>(0xF0F0F0F0F0F0F0F0ull);
  std::memcpy(&v, p, sizeof v);
  const unsigned shift = 8 * static_cast<unsigned>(sizeof(U) - n);
  v = static_cast<U>(v << shift | (zeros & ~(~U{0} << shift)));
  // Every byte 0x30-0x39: high nibble 3, and the low one takes 6 more.
  if ((v & high) != zeros || ((v + static_cast<U>(0x0606060606060606ull)) & high) != zeros) {
    return false;
  }
  v = static_cast<U>(v - zeros);
  v = static_cast<U>(v * 10 + (v >> 8));
  return true;
}

// The value of a count of one to eight decimal digits read in place, the
// same as countword gives; false for any other word. Eight bytes from the
// word's start may be read. Little-endian only: elsewhere countword does it.
bool shortcount(std::string_view w, int64_t& out) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    const size_t n = w.size();
    if (n - 1 < 4) {  // most counts: four bytes will do
      uint32_t v;
      if (!digitpairs(w.data(), n, v)) return false;
      out = static_cast<int64_t>((v & 0xFF) * 100 + (v >> 16 & 0xFF));
      return true;
    }
    if (n - 1 >= 8) return false;
    uint64_t v;
    if (!digitpairs(w.data(), n, v)) return false;
    // Pairs to fours to all eight.
    v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
         ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
        32;
    out = static_cast<int64_t>(v);
    return true;
  }
}

// Entries read in place wait here for the 16 that come after them before
// they go into the table, first in, first out: with many tags, the index
// entry each needs is fetched as it comes and is at hand when its turn
// comes, so that the cache misses overlap with the reading instead of each
// stalling it. The tags point into the reader's block, so the queue is
// flushed before it reads on; eight bytes from each tag's start lie in the
// block (blockscan::peek).
class pendingentries {
 public:
  explicit pendingentries(echotags& table) : table_(table) {}
  void add(std::string_view tag, int64_t count, direction dir) {
    if (n_ == size) recordfirst();
    const size_t i = (first_ + n_++) % size;
    // Each field in its own array: the compiler copies a whole item with
    // wide moves that the processor cannot serve from the narrow stores
    // just made, and every entry then waits for them.
    tag_[i] = tag.data();
    len_[i] = tag.size();
    count_[i] = count;
    dir_[i] = dir;
    // Only a large index is worth fetching ahead; a small one is at hand,
    // and the key is made when recording.
    keyed_[i] = table_.indexislarge();
    if (keyed_[i]) {
      const echotags::tagkey k = echotags::keyinplace(tag);
      table_.prefetch(k);
      a_[i] = k.a;
      b_[i] = k.b;
      hash_[i] = k.hash;
    }
  }
  void flush() {
    while (n_ != 0) recordfirst();
  }

 private:
  static constexpr size_t size = 16;
  void recordfirst() {
    const size_t i = first_;
    const std::string_view tag(tag_[i], len_[i]);
    const echotags::tagkey k =
        keyed_[i] ? echotags::tagkey{a_[i], b_[i], len_[i], hash_[i]} : echotags::keyinplace(tag);
    table_.record(tag, k, count_[i], dir_[i]);
    first_ = (first_ + 1) % size;
    --n_;
  }

  echotags& table_;
  const char* tag_[size] = {};
  size_t len_[size] = {};
  int64_t count_[size] = {};
  direction dir_[size] = {};
  bool keyed_[size] = {};  // the key is made ahead, for a large index
  uint64_t a_[size] = {};
  uint64_t b_[size] = {};
  uint64_t hash_[size] = {};
  size_t first_ = 0;  // the oldest entry
  size_t n_ = 0;
};

// Tallies, in place, the entries that lie wholly inside the reader's block,
// up to the first one the block cannot tell about; the ordinary reads take
// over from there.
void tallyblock(dosreader& log, pendingentries& out) {
  blockscan scan(log, entrykeys);
  for (;;) {
    const int key = scan.findword();
    if (key < 0) return;
    std::string_view w[4];  // count, two words, tag
    if (!scan.peek(std::span(w))) return;
    const direction dir = key == 0 ? direction::incoming : direction::outgoing;
    if (int64_t n; shortcount(w[0], n)) {
      out.add(w[3], n, dir);
      scan.consume(w[3]);
    } else if (countword count; count.feed(w[0]), count.ispacket()) {
      scan.consume(w[0]);
    } else {
      out.add(w[3], count.value(), dir);
      scan.consume(w[3]);
    }
    scan.settle();
  }
}

void tally(dosreader& log, echotags& table) {
  pendingentries pending(table);
  std::string tag;
  while (!log.metend()) {
    tallyblock(log, pending);
    pending.flush();
    int key = log.findword(entrykeys);
    if (key < 0) return;
    direction dir = key == 0 ? direction::incoming : direction::outgoing;
    countword count;
    if (!log.eachword([&](const unsigned char* b, const unsigned char* e) { count.feed(b, e); }))
      return;
    if (count.ispacket()) continue;
    // An entry cut short by the end of the log is dropped whole.
    if (!log.skipword() || !log.skipword() || !log.word(tag)) return;
    table.record(tag, count.value(), dir);
  }
}

}  // namespace

date windowstart(date today) {
  if (today.day >= 7) return {today.day - 6, today.mon, today.year};
  date first;
  if (today.mon <= 1) {
    first.mon = 12;
    first.year = today.year - 1;
  } else {
    first.mon = today.mon - 1;
    first.year = today.year;
  }
  first.day = today.day - 6 + monthlength(first.mon, first.year);
  return first;
}

window tallylog(dosreader& log, date today, echotags& table) {
  window w{windowstart(today), today};
  if (findstart(log, w.first)) tally(log, table);
  return w;
}

}  // namespace orv
