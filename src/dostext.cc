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
    : src_(src),
      buf_(static_cast<unsigned char*>(::operator new[](block == 0 ? 1 : block, blockalign))),
      cap_(block == 0 ? 1 : block) {
  pos_ = end_ = buf_.get();
}

namespace {

using namespace dostextbits;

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
// keys' two first bytes (each repeated in a word of `firsts`; the same one
// twice when all keys start alike) and a word starts there. e if none.
const unsigned char* nextstart(const unsigned char* p, const unsigned char* e,
                               const unsigned char* lo, bool startok, const uint64_t (&firsts)[2]) {
  auto isfirst = [&](unsigned char c) {
    return c == static_cast<unsigned char>(firsts[0]) || c == static_cast<unsigned char>(firsts[1]);
  };
  if (p == lo) {
    if (p == e) return e;
    if (isfirst(*p) && startsword(p, lo, startok)) return p;
    ++p;  // from here on p[-1] lies in the block
  }
  while (e - p >= 8) {
    uint64_t v = load8(p);
    uint64_t mask = zerobytes(v ^ firsts[0]) | zerobytes(v ^ firsts[1]);
    // A word can only start where the byte before is at most 0x20.
    mask &= lowbytes(load8(p - 1));
    for (; mask != 0; mask = dropfirst(mask)) {
      const unsigned char* c = p + firstflag(mask);
      if (c[-1] != cr ? isblankbyte(c[-1]) : startsword(c, lo, startok)) return c;
    }
    p += 8;
  }
  for (; p != e; ++p) {
    if (isfirst(*p) && startsword(p, lo, startok)) return p;
  }
  return e;
}

}  // namespace

keyset::keyset(std::initializer_list<std::string_view> keys) {
  if (keys.size() > std::size(keys_)) return;
  for (std::string_view k : keys) {
    if (k.empty() || k.size() > 16) return;
    for (unsigned char c : k) {
      if (isblankbyte(c)) return;
    }
  }
  for (std::string_view k : keys) {
    key& e = keys_[n_];
    unsigned char bytes[16] = {};
    unsigned char ones[16] = {};
    std::memcpy(bytes, k.data(), k.size());
    std::memset(ones, 0xFF, k.size());
    for (size_t i = 0; i < 2; ++i) {
      e.word[i] = load8(bytes + 8 * i);
      e.mask[i] = load8(ones + 8 * i);
    }
    e.len = k.size();
    e.first = static_cast<unsigned char>(k[0]);
    text_[n_++] = k;
    longest_ = std::max(longest_, k.size());
    uint64_t f = 0x0101010101010101ull * static_cast<unsigned char>(k[0]);
    if (std::find(firsts_, firsts_ + nfirst_, f) != firsts_ + nfirst_) continue;
    if (nfirst_ == 2) {
      n_ = 0;  // more distinct first bytes than supported: match nothing
      return;
    }
    firsts_[nfirst_++] = f;
  }
  if (nfirst_ == 1) firsts_[1] = firsts_[0];
  run_ = n_ == 1 && keys_[0].len >= 2 &&
         text_[0].find_first_not_of(text_[0][0]) == std::string_view::npos;
}

int dosreader::findword(const keyset& keys) {
  if (keys.n_ == 0) return -1;
  // Reads the word at pos_ the ordinary way, across blocks and CRs.
  // Returns the key's index, -1 to go on, -2 at the end of the file.
  auto slowword = [&]() {
    std::string w;
    if (!word(w, keys.longest_ + 1)) return -2;
    for (size_t i = 0; i < keys.n_; ++i) {
      if (keys.text_[i] == w) return static_cast<int>(i);
    }
    return metend_ ? -2 : -1;
  };
  // The key spelled at c, a word start with 17 bytes behind it in the
  // block: its index, with pos_ moved behind it; -1 for none; `unsure` when
  // a CR leaves it to the ordinary read.
  constexpr int unsure = -2;
  auto inplace = [&](const unsigned char* c) {
    const int k = keys.spelledat(c);
    if (k >= 0) pos_ = c + keys.keys_[k].len;
    return k;
  };
  while (pos_ != end_ && *pos_ == cr) ++pos_;  // dropped: mostly a line end's CR
  if (pos_ == end_ || !isblankbyte(*pos_)) {
    if (!nextreal()) {
      metend_ = true;
      return -1;
    }
    // A word may be under way at the position: that one is read whole first.
    if (!isblankbyte(*pos_)) {
      if (int k = slowword(); k != -1) return k < 0 ? -1 : k;
    }
  }
  // From here a word starts wherever the last byte before it that is no CR
  // is white space. Bytes before `lo` may be gone; `startok` tells whether a
  // word can start at lo. pos_ and lo are on plain white space or at the
  // start of a block.
  const uint64_t f0 = keys.firsts_[0];
  const uint64_t f1 = keys.firsts_[1];
  const unsigned char* lo = pos_;
  const unsigned char* p = pos_ + 1;  // no word starts on the white space itself
  bool startok = true;
  for (;;) {
    // The fast loop: eight bytes at a time while a key and the bytes behind
    // it fit in the block; anything with a CR about it goes to the careful
    // step below.
    if (keys.run_) {
      // A key such as ten hyphens: every byte of an occurrence is the key's
      // byte or a dropped CR, so a probe that is neither rules out every
      // occurrence that would cover it, and the search moves on by the
      // key's length. A probe that is either is looked at around.
      const unsigned char kb = static_cast<unsigned char>(keys.text_[0][0]);
      const size_t len = keys.keys_[0].len;
      auto inrun = [kb](unsigned char c) { return c == kb || c == cr; };
      while (static_cast<size_t>(end_ - p) > len) {
        const unsigned char* i = p + len - 1;
        if (!inrun(*i)) {
          p += len;
          continue;
        }
        const unsigned char* r = i;
        while (r != lo && inrun(r[-1])) --r;
        const unsigned char* q = i + 1;
        while (q != end_ && inrun(*q)) ++q;
        if (r == lo || q == end_) {
          // At an edge of the block the careful step decides, from the
          // run's start unless that was passed already.
          p = std::max(p, r);
          break;
        }
        if (isblankbyte(r[-1]) && isblankbyte(*q) &&
            static_cast<size_t>(std::count(r, q, kb)) == len) {
          pos_ = q;
          return 0;
        }
        p = q + 1;  // no occurrence can cover q
      }
    } else if (p != lo) {
      const auto b0 = static_cast<unsigned char>(f0);
      const auto b1 = static_cast<unsigned char>(f1);
      bool careful = false;
      while (!careful && end_ - p >= 32) {
        // A key's first byte, with a byte at most 0x20 before it.
        for (unsigned m = startbits(p, b0, b1); m != 0; m &= m - 1) {
          const unsigned char* c = p + std::countr_zero(m);
          if (c[-1] == cr) {
            careful = true;
            p = c;
            break;
          }
          if (!isblankbyte(c[-1])) continue;
          int key = inplace(c);
          if (key >= 0) return key;
          if (key == unsure) {
            careful = true;
            p = c;
            break;
          }
        }
        if (!careful) p += 16;
      }
    }
    // The careful step: the next word that may be a key, compared in place
    // or read the ordinary way.
    p = nextstart(p, end_, lo, startok, keys.firsts_);
    if (p == end_) {
      // On to the next block; whether its first byte can start a word
      // depends on the last byte of this one that is no CR.
      startok = startsword(end_, lo, startok);
      if (!fill()) {
        metend_ = true;
        return -1;
      }
      p = lo = pos_;
      continue;
    }
    // Too close to the end of the block to compare in place, the ordinary
    // read decides, as it does when a CR is about.
    int key = static_cast<size_t>(end_ - p) <= 16 ? unsure : inplace(p);
    if (key >= 0) return key;
    if (key == unsure) {
      pos_ = p;
      if (int k = slowword(); k != -1) return k < 0 ? -1 : k;
      lo = pos_;  // on plain white space, maybe in the next block
      p = lo + 1;
      startok = true;
      continue;
    }
    ++p;  // inside a word that is no key
  }
}

blockscan::blockscan(dosreader& r, const keyset& keys)
    : r_(r), keys_(keys), p_(r.pos_), e_(r.end_), settled_(r.pos_), base_(r.pos_) {
  // p_ is white space, so no key starts there whatever the byte before.
  if (p_ == e_ || *p_ == cr || !isblankbyte(*p_) || keys.n_ == 0 || !classify(p_, true, c0_) ||
      !loadsecond()) {
    e_ = p_;  // nothing to read in place: every read fails
    c0_.starts = 0;
  }
}

int blockscan::handover(const unsigned char* c) {
  for (const unsigned char* q = std::min(c, e_); q > settled_;) {
    --q;
    if (*q != cr && isblankbyte(*q)) {
      settled_ = q;
      break;
    }
  }
  stop();
  return -1;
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
