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

using namespace dostextbits;

// Clears the first flagged byte, in memory order.
inline uint64_t dropfirst(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return mask & (mask - 1);
  } else {
    return mask & ~(uint64_t{0x80} << (56 - 8 * firstflag(mask)));
  }
}

inline bool isdigitbyte(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr unsigned char cr = 0x0D;

}  // namespace

// A block holds the file's bytes as they are, CRs included, cut at a Ctrl-Z.
// The reads drop the CRs as they go: a CR counts as white space when the
// bytes around it do, and joins them when they are word bytes.
bool dosreader::fill() {
  unsigned char* base = buf_.get();
  pos_ = end_ = base;
  while (!srcdone_) {
    size_t got = src_.read(base, cap_);
    if (got == 0) {
      srcdone_ = true;
      break;
    }
    end_ = base + got;
    // Nothing behind a Ctrl-Z is read.
    if (const void* z = std::memchr(base, 0x1A, got)) {
      end_ = static_cast<const unsigned char*>(z);
      srcdone_ = true;
    }
    if (end_ != base) return true;
  }
  return false;
}

bool dosreader::nextreal() {
  for (;;) {
    while (pos_ != end_ && *pos_ == cr) ++pos_;
    if (pos_ != end_) return true;
    if (!fill()) return false;
  }
}

void dosreader::skipblank() {
  for (;;) {
    pos_ = skipblanks(pos_, end_);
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

bool dosreader::number(int64_t& out) {
  skipblank();
  if (pos_ == end_) return false;  // skipblank met the end
  bool negative = false;
  if (*pos_ == '+' || *pos_ == '-') {
    negative = *pos_ == '-';
    ++pos_;
    if (!nextreal()) {
      metend_ = true;
      return false;
    }
  }
  if (!isdigitbyte(*pos_)) return false;
  uint64_t v = 0;  // unsigned, so that overflow wraps modulo 2^64
  for (;;) {
    v = v * 10 + static_cast<unsigned>(*pos_ - '0');
    ++pos_;
    if (!nextreal()) {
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
    if (!nextreal()) {
      metend_ = true;
      return false;
    }
    const unsigned char* p = pos_;
    for (size_t want = n - got.size(); want != 0 && p != end_ && *p != cr; --want) ++p;
    got.append(reinterpret_cast<const char*>(pos_), static_cast<size_t>(p - pos_));
    pos_ = p;
  }
  out.swap(got);
  return true;
}

bool dosreader::peekwords(std::span<std::string_view> out) {
  const unsigned char* p = pos_;
  for (auto& w : out) {
    p = skipblanks(p, end_);
    const unsigned char* start = p;
    p = findblank(p, end_);
    if (p == end_) return false;
    // A word ended by CRs goes on unless real white space follows them.
    if (*p == cr) {
      const unsigned char* q = p;
      while (q != end_ && *q == cr) ++q;
      if (q == end_ || !isblankbyte(*q)) return false;
    }
    w = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
  }
  return true;
}

namespace {

// Whether a word can start at c: the last byte before it that is no CR is
// white space. Below `lo` the block's earlier bytes may be gone; `startok`
// tells it for lo.
inline bool startsword(const unsigned char* c, const unsigned char* lo, bool startok) {
  while (c != lo) {
    --c;
    if (*c != cr) return isblankbyte(*c);
  }
  return startok;
}

// The first position in [p, e) that can start a key: its byte is one of the
// keys' first bytes (each repeated in a word of `firsts`) and a word starts
// there. e if there is none.
template <size_t N>
const unsigned char* nextstart(const unsigned char* p, const unsigned char* e,
                               const unsigned char* lo, bool startok,
                               const uint64_t (&firsts)[N]) {
  auto isfirst = [&](unsigned char c) {
    for (uint64_t f : firsts) {
      if (c == static_cast<unsigned char>(f)) return true;
    }
    return false;
  };
  while (e - p >= 8) {
    uint64_t v = load8(p);
    uint64_t mask = 0;
    for (uint64_t f : firsts) mask |= zerobytes(v ^ f);
    while (mask != 0) {
      const unsigned char* c = p + firstflag(mask);
      // The byte before is mostly plain: test that first, without a call.
      if (c != lo && c[-1] != cr ? isblankbyte(c[-1]) : startsword(c, lo, startok)) return c;
      mask = dropfirst(mask);
    }
    p += 8;
  }
  for (; p != e; ++p) {
    if (isfirst(*p) && startsword(p, lo, startok)) return p;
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
  const uint64_t onefirst[1] = {firsts[0]};
  auto match = [&](std::string_view w) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == w) return static_cast<int>(i);
    }
    return -1;
  };
  std::string w;
  // Reads the word at pos_ the ordinary way, across blocks and CRs.
  // Returns the key's index, -1 to go on, -2 at the end of the file.
  auto slowword = [&]() {
    if (!word(w, longest + 1)) return -2;
    if (int k = match(w); k >= 0) return k;
    return metend_ ? -2 : -1;
  };

  if (!nextreal()) {
    metend_ = true;
    return -1;
  }
  // A word may be under way at the position: that one is read whole first.
  if (!isblankbyte(*pos_)) {
    if (int k = slowword(); k != -1) return k < 0 ? -1 : k;
  }
  // Now pos_ is on white space that is no CR, and a word starts wherever
  // the last byte before it that is no CR is white space.
  const unsigned char* lo = pos_;
  bool startok = true;
  for (;;) {
    const unsigned char* p = pos_;
    for (;;) {
      p = nfirst == 1 ? nextstart(p, end_, lo, startok, onefirst)
                      : nextstart(p, end_, lo, startok, firsts);
      if (p == end_) break;
      const size_t room = static_cast<size_t>(end_ - p);
      int key = -1;
      bool slow = room <= longest;  // too close to the block's end to compare in place
      for (size_t i = 0; !slow && key < 0 && i < keys.size(); ++i) {
        const std::string_view k = keys[i];
        if (std::memcmp(p, k.data(), k.size()) == 0) {
          if (p[k.size()] == cr) {
            slow = true;  // what follows the CR decides
          } else if (isblankbyte(p[k.size()])) {
            key = static_cast<int>(i);
          }
        } else if (std::memchr(p, cr, k.size()) != nullptr) {
          slow = true;  // a CR inside may join the key's letters
        }
      }
      if (key >= 0) {
        pos_ = p + keys[static_cast<size_t>(key)].size();
        return key;
      }
      if (slow) {
        pos_ = p;
        if (int k = slowword(); k != -1) return k < 0 ? -1 : k;
        p = lo = pos_;  // on white space that is no CR, maybe in the next block
        startok = true;
        continue;
      }
      ++p;  // inside a word that is no key
    }
    // On to the next block; whether its first byte can start a word depends
    // on the last byte of this one that is no CR.
    startok = startsword(end_, lo, startok);
    if (!fill()) {
      metend_ = true;
      return -1;
    }
    lo = pos_;
  }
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
