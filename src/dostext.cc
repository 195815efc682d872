#include "dostext.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "textmasks.h"

// Under AddressSanitizer the part of the block behind the bytes read is
// poisoned, so that a read in place beyond them is caught, as a read
// beyond a buffer of their size would be.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANTIS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTIS_ASAN 1
#endif
#endif
#ifdef ORVANTIS_ASAN
#include <sanitizer/asan_interface.h>
#define ORVANTIS_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ORVANTIS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ORVANTIS_POISON(p, n) static_cast<void>(0)
#define ORVANTIS_UNPOISON(p, n) static_cast<void>(0)
#endif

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
  // An empty view may have no data at all: memcpy takes no null pointer.
  if (take == 0) return 0;
  std::memcpy(buf, rest_.data(), take);
  rest_.remove_prefix(take);
  return take;
}

dosreader::dosreader(bytesource& src, size_t block)
    : src_(src),
      buf_(static_cast<unsigned char*>(::operator new[](block == 0 ? 1 : block, blockalign))),
      cap_(block == 0 ? 1 : block) {
  pos_ = end_ = buf_.get();
  ORVANTIS_POISON(buf_.get(), cap_);
}

dosreader::~dosreader() { ORVANTIS_UNPOISON(buf_.get(), cap_); }

namespace {

inline bool isdigitbyte(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Long words, long runs of white space and long runs of any other byte all
// go 64 bytes a step.
const unsigned char* findblank(const unsigned char* p, const unsigned char* e) {
  for (; e - p >= 64; p += 64) {
    if (const uint64_t m = textmasks::classify(p, {}).blank; m != 0) {
      return p + std::countr_zero(m);
    }
  }
  while (p != e && !isblankbyte(*p)) ++p;
  return p;
}

const unsigned char* skipblanks(const unsigned char* p, const unsigned char* e) {
  if (p != e && !isblankbyte(*p)) return p;  // mostly so: one blank between words
  for (; e - p >= 64; p += 64) {
    if (const uint64_t m = ~textmasks::classify(p, {}).blank; m != 0) {
      return p + std::countr_zero(m);
    }
  }
  while (p != e && isblankbyte(*p)) ++p;
  return p;
}

// A block holds the file's bytes as they are, CRs included, cut at a Ctrl-Z.
// The reads drop the CRs as they go: a CR counts as white space when the
// bytes around it do, and joins them when they are word bytes.
bool dosreader::fill() {
  unsigned char* base = buf_.get();
  pos_ = end_ = base;
  ORVANTIS_UNPOISON(base, cap_);
  while (!srcdone_) {
    size_t got = src_.read(base, cap_);
    if (got == 0) {
      srcdone_ = true;
      break;
    }
    end_ = base + got;
    // Nothing behind a Ctrl-Z is read.
#if defined(ORVANTIS_VECTORS)
    const void* z = std::memchr(base, ctrlzbyte, got);
#else
    const unsigned char* z = textmasks::words::findbyte(base, end_, ctrlzbyte);
    if (z == end_) z = nullptr;
#endif
    if (z != nullptr) {
      end_ = static_cast<const unsigned char*>(z);
      srcdone_ = true;
    }
    if (end_ != base) break;
  }
  ORVANTIS_POISON(end_, cap_ - static_cast<size_t>(end_ - base));
  return end_ != base;
}

bool dosreader::nextreal() {
  for (;;) {
    while (pos_ != end_ && *pos_ == crbyte) ++pos_;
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

size_t dosreader::skipblanklines() {
  size_t lines = 0;
  for (;;) {
    const unsigned char* from = pos_;
    pos_ = skipblanks(pos_, end_);
    lines += static_cast<size_t>(std::count(from, pos_, '\n'));
    if (pos_ != end_) return lines;
    if (!fill()) {
      metend_ = true;
      return lines;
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
    for (size_t want = n - got.size(); want != 0 && p != end_ && *p != crbyte; --want) ++p;
    got.append(reinterpret_cast<const char*>(pos_), static_cast<size_t>(p - pos_));
    pos_ = p;
  }
  out.swap(got);
  return true;
}

bool dosreader::line(std::string& out) {
  if (pos_ == end_ && !fill()) {
    metend_ = true;
    return false;
  }
  std::string got;
  bool any = false;  // a byte that is no CR: a rest of CRs alone is no line
  for (;;) {
    const auto* lf = static_cast<const unsigned char*>(
        std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
    const unsigned char* stop = lf != nullptr ? lf : end_;
    for (const unsigned char* p = pos_; p != stop;) {
      const unsigned char* run = p;
      while (p != stop && *p != crbyte) ++p;
      got.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      while (p != stop && *p == crbyte) ++p;
    }
    any = any || !got.empty();
    pos_ = stop;
    if (lf != nullptr) {
      ++pos_;
      break;
    }
    if (!fill()) {
      metend_ = true;
      if (!any) return false;
      break;
    }
  }
  out.swap(got);
  return true;
}

bool isutf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace orv
