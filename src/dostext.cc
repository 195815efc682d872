#include "dostext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace orv {

filesource::~filesource() {
  if (f_ != nullptr) std::fclose(f_);
}

size_t filesource::read(unsigned char* buf, size_t n) {
  if (f_ == nullptr) return 0;
  return std::fread(buf, 1, n, f_);
}

size_t memsource::read(unsigned char* buf, size_t n) {
  size_t take = std::min({n, rest_.size(), chunk_});
  std::memcpy(buf, rest_.data(), take);
  rest_.remove_prefix(take);
  return take;
}

dosreader::dosreader(bytesource& src, size_t block)
    : src_(src), buf_(new unsigned char[block == 0 ? 1 : block]), cap_(block == 0 ? 1 : block) {
  pos_ = end_ = buf_.get();
}

namespace {

// Eight bytes at a time: 0x80 in each byte of `v` that is zero, else 0.
inline uint64_t zerobytes(uint64_t v) {
  constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((v & low7) + low7) | v | low7);
}

// 0x80 in each byte of `v` equal to `c`.
inline uint64_t bytesof(uint64_t v, unsigned char c) {
  return zerobytes(v ^ (0x0101010101010101ull * c));
}

inline uint64_t load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Index of the first flagged byte of a non-zero mask, in memory order.
inline size_t firstflag(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(mask)) / 8;
  }
}

// Clears the first flagged byte, in memory order.
inline uint64_t dropfirst(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return mask & (mask - 1);
  } else {
    return mask & ~(uint64_t{0x80} << (56 - 8 * firstflag(mask)));
  }
}

// Drops every CR of [first, last) by moving the other bytes down in place;
// returns the new end. Eight bytes go at a time; a group holding one CR, as
// every CR LF line end makes, is closed up without a branch.
unsigned char* dropcr(unsigned char* first, const unsigned char* last) {
  const unsigned char* in = first;
  unsigned char* out = first;
  while (last - in >= 8) {
    uint64_t v = load8(in);
    uint64_t crs = bytesof(v, 0x0D);
    if ((crs & (crs - 1)) != 0) {
      // Two or more CRs: byte by byte. `out` lags `in`, so no byte is
      // overwritten before it is read.
      for (const unsigned char* stop = in + 8; in != stop; ++in) {
        if (*in != 0x0D) *out++ = *in;
      }
      continue;
    }
    // i: the CR's index, or 8 for none. `low` keeps the bytes before it and
    // the rest moves down one byte over it.
    size_t i = crs == 0 ? 8 : firstflag(crs);
    uint64_t moved;
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t low = i == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * i)) - 1;
      moved = (v & low) | ((v >> 8) & ~low);
    } else {
      uint64_t low = i == 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * i));
      moved = (v & low) | ((v << 8) & ~low);
    }
    // The eight bytes are in `v` already, so overwriting them is safe.
    std::memcpy(out, &moved, sizeof moved);
    in += 8;
    out += 8 - (crs != 0);
  }
  for (; in != last; ++in) {
    if (*in != 0x0D) *out++ = *in;
  }
  return out;
}

}  // namespace

bool dosreader::fill() {
  unsigned char* base = buf_.get();
  while (!srcdone_) {
    size_t got = src_.read(base, cap_);
    if (got == 0) {
      srcdone_ = true;
      break;
    }
    const unsigned char* last = base + got;
    // Nothing behind a Ctrl-Z is read.
    if (const void* z = std::memchr(base, 0x1A, got)) {
      last = static_cast<const unsigned char*>(z);
      srcdone_ = true;
    }
    end_ = dropcr(base, last);
    if (end_ != base) {
      pos_ = base;
      return true;
    }
  }
  pos_ = end_ = base;
  return false;
}

namespace {

// The first position in [p, e) that can start a key: its byte is one of the
// keys' first bytes (each repeated in a word of `firsts`) and the byte before
// it is white space; for p itself `startok` says that. e if there is none.
template <size_t N>
const unsigned char* nextstart(const unsigned char* p, const unsigned char* e, bool startok,
                               const uint64_t (&firsts)[N]) {
  auto isfirst = [&](unsigned char c) {
    for (uint64_t f : firsts) {
      if (c == static_cast<unsigned char>(f)) return true;
    }
    return false;
  };
  if (p == e) return e;
  if (startok && isfirst(*p)) return p;
  ++p;  // from here on p[-1] lies in the block
  while (e - p >= 8) {
    uint64_t v = load8(p);
    uint64_t mask = 0;
    for (uint64_t f : firsts) mask |= zerobytes(v ^ f);
    while (mask != 0) {
      const unsigned char* c = p + firstflag(mask);
      if (isblankbyte(c[-1])) return c;
      mask = dropfirst(mask);
    }
    p += 8;
  }
  for (; p != e; ++p) {
    if (isfirst(*p) && isblankbyte(p[-1])) return p;
  }
  return e;
}

}  // namespace

int dosreader::findword(std::span<const std::string_view> keys) {
  size_t longest = 0;
  uint64_t firsts[2];  // the keys' distinct first bytes, each repeated eight times
  size_t nfirst = 0;
  for (auto k : keys) {
    longest = std::max(longest, k.size());
    uint64_t f = 0x0101010101010101ull * static_cast<unsigned char>(k[0]);
    if (std::find(firsts, firsts + nfirst, f) != firsts + nfirst) continue;
    if (nfirst == 2) return -1;  // more than the log's keys ever need
    firsts[nfirst++] = f;
  }
  auto match = [&](std::string_view w) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == w) return static_cast<int>(i);
    }
    return -1;
  };
  std::string w;
  // Reads the word at pos_ the ordinary way, across blocks if need be.
  // Returns the key's index, -1 to go on, -2 at the end of the file.
  auto slowword = [&]() {
    if (!word(w, longest + 1)) return -2;
    if (int k = match(w); k >= 0) return k;
    return metend_ ? -2 : -1;
  };
  auto next = [&](const unsigned char* p, bool startok) {
    if (nfirst == 1) {
      const uint64_t one[1] = {firsts[0]};
      return nextstart(p, end_, startok, one);
    }
    const uint64_t two[2] = {firsts[0], firsts[1]};
    return nextstart(p, end_, startok, two);
  };

  if (!more()) {
    metend_ = true;
    return -1;
  }
  // A word may be under way at the position: that one is read whole first.
  if (!isblankbyte(*pos_)) {
    if (int k = slowword(); k != -1) return k < 0 ? -1 : k;
  }
  // Now a word starts wherever the byte before is white space; `startok`
  // tells it for the first byte of a block, whose byte before is gone.
  bool startok = false;
  for (;;) {
    const unsigned char* p = pos_;
    while ((p = next(p, startok)) != end_) {
      if (static_cast<size_t>(end_ - p) <= longest) {
        // Too close to the end of the block to compare in place.
        pos_ = p;
        if (int k = slowword(); k != -1) return k < 0 ? -1 : k;
        p = pos_;  // on white space, maybe in the next block
        startok = false;
        continue;
      }
      for (size_t i = 0; i < keys.size(); ++i) {
        const std::string_view k = keys[i];
        if (std::memcmp(p, k.data(), k.size()) == 0 && isblankbyte(p[k.size()])) {
          pos_ = p + k.size();
          return static_cast<int>(i);
        }
      }
      ++p;  // inside a word that is no key
      startok = false;
    }
    startok = isblankbyte(end_[-1]);
    pos_ = end_;
    if (!fill()) {
      metend_ = true;
      return -1;
    }
  }
}

void dosreader::skipblank() {
  for (;;) {
    while (pos_ != end_ && isblankbyte(*pos_)) ++pos_;
    if (pos_ != end_) return;
    if (!fill()) {
      metend_ = true;
      return;
    }
  }
}

bool dosreader::word(std::string& out, size_t keep) {
  bool first = true;
  return eachword([&](const unsigned char* b, const unsigned char* e) {
    // Only called once a word has begun, so a failed read leaves `out` alone.
    if (first) {
      out.clear();
      first = false;
    }
    size_t n = std::min(keep - std::min(keep, out.size()), static_cast<size_t>(e - b));
    out.append(reinterpret_cast<const char*>(b), n);
  });
}

bool dosreader::skipword() {
  return eachword([](const unsigned char*, const unsigned char*) {});
}

namespace {
bool isdigitbyte(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool dosreader::number(int64_t& out) {
  skipblank();
  if (!more()) return false;
  bool negative = false;
  if (*pos_ == '+' || *pos_ == '-') {
    negative = *pos_ == '-';
    ++pos_;
    if (!more()) {
      metend_ = true;
      return false;
    }
  }
  if (!isdigitbyte(*pos_)) return false;
  uint64_t v = 0;  // unsigned, so that overflow wraps modulo 2^64
  for (;;) {
    v = v * 10 + static_cast<unsigned>(*pos_ - '0');
    ++pos_;
    if (!more()) {
      metend_ = true;  // the digits ran up to the last byte
      break;
    }
    if (!isdigitbyte(*pos_)) break;
  }
  out = static_cast<int64_t>(negative ? 0 - v : v);
  return true;
}

bool dosreader::chars(size_t n, std::string& out) {
  std::string got;
  while (got.size() < n) {
    if (!more()) {
      metend_ = true;
      return false;
    }
    size_t take = std::min(n - got.size(), static_cast<size_t>(end_ - pos_));
    got.append(reinterpret_cast<const char*>(pos_), take);
    pos_ += take;
  }
  out.swap(got);
  return true;
}

void doswriter::raw(const char* p, size_t n) {
  if (n == 0) return;
  if (s_ != nullptr) {
    s_->append(p, n);
  } else if (ok_ && std::fwrite(p, 1, n, f_) != n) {
    ok_ = false;
  }
}

void doswriter::put(std::string_view text) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      raw(text.data(), text.size());
      return;
    }
    raw(text.data(), nl);
    raw("\r\n", 2);
    text.remove_prefix(nl + 1);
  }
}

void doswriter::put(int64_t n) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, n);
  raw(digits, static_cast<size_t>(r.ptr - digits));
}

void doswriter::blanks(size_t n) {
  static const char run[] = "                                ";
  while (n > 0) {
    size_t take = std::min(n, sizeof run - 1);
    raw(run, take);
    n -= take;
  }
}

bool doswriter::flush() {
  if (f_ != nullptr && std::fflush(f_) != 0) ok_ = false;
  return ok_;
}

}  // namespace orv
