#include "dostext.h"

#include <algorithm>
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

bool dosreader::fill() {
  unsigned char* base = buf_.get();
  while (!srcdone_) {
    size_t got = src_.read(base, cap_);
    if (got == 0) {
      srcdone_ = true;
      break;
    }
    unsigned char* last = base + got;
    // Ctrl-Z ends the file: cut the block there and read no further.
    if (void* z = std::memchr(base, 0x1A, got)) {
      last = static_cast<unsigned char*>(z);
      srcdone_ = true;
    }
    // Drop every CR, moving the bytes between them down in place.
    unsigned char* out = static_cast<unsigned char*>(std::memchr(base, 0x0D, last - base));
    if (out != nullptr) {
      const unsigned char* in = out + 1;
      while (in < last) {
        const void* cr = std::memchr(in, 0x0D, last - in);
        const unsigned char* stop = cr ? static_cast<const unsigned char*>(cr) : last;
        size_t len = stop - in;
        std::memmove(out, in, len);
        out += len;
        in = stop + 1;
      }
      last = out;
    }
    if (last != base) {
      pos_ = base;
      end_ = last;
      return true;
    }
  }
  pos_ = end_ = base;
  return false;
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
  std::string got;
  bool ok = eachword([&](const unsigned char* b, const unsigned char* e) {
    size_t room = keep - std::min(keep, got.size());
    size_t n = std::min(room, static_cast<size_t>(e - b));
    got.append(reinterpret_cast<const char*>(b), n);
  });
  if (ok) out.swap(got);
  return ok;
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
