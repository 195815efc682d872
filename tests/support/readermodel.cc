/*
 * Reads DOS text byte by byte from a filtered copy through one cursor that only moves forward. The
 * end flag stays set once raised: word, number and search reads raise it on reaching the last
 * byte, while chars() and line() can stop exactly there and leave it to the next read. A failed
 * read leaves the caller's output unchanged.
 */
#include "readermodel.h"

#include <algorithm>

namespace orv::model {

namespace {

bool blank(char c) { return isblankbyte(static_cast<unsigned char>(c)); }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

plainreader::plainreader(std::string_view raw) {
  for (char c : raw.substr(0, raw.find('\x1A'))) {
    if (c != '\r') s_ += c;
  }
}

void plainreader::skipblank() {
  while (i_ < s_.size() && blank(s_[i_])) ++i_;
  if (i_ == s_.size()) end_ = true;
}

bool plainreader::word(std::string& out, size_t keep) {
  skipblank();
  if (i_ == s_.size()) return false;
  size_t j = i_;
  while (j < s_.size() && !blank(s_[j])) ++j;
  // Only the copy is cut to `keep`: with 3, "Tossed" gives "Tos", yet the cursor passes all six
  // bytes.
  out = s_.substr(i_, std::min(keep, j - i_));
  i_ = j;
  if (i_ == s_.size()) end_ = true;
  return true;
}

bool plainreader::skipword() {
  std::string ignored;
  return word(ignored, 0);
}

bool plainreader::number(int64_t& out) {
  skipblank();
  if (i_ == s_.size()) return false;
  bool negative = false;
  if (s_[i_] == '+' || s_[i_] == '-') {
    // The sign is consumed even when no digit follows, so "-x" fails with the cursor on x.
    negative = s_[i_++] == '-';
    if (i_ == s_.size()) return end_ = true, false;
  }
  if (!digit(s_[i_])) return false;
  uint64_t v = 0;
  while (i_ < s_.size() && digit(s_[i_])) v = v * 10 + static_cast<unsigned>(s_[i_++] - '0');
  if (i_ == s_.size()) end_ = true;
  // Negating unsigned avoids signed overflow: for "-5", 0 - 5 wraps to 2^64 - 5, which converts to
  // -5.
  out = static_cast<int64_t>(negative ? 0 - v : v);
  return true;
}

bool plainreader::chars(size_t n, std::string& out) {
  if (s_.size() - i_ < n) {
    // A short read uses up the rest: with 3 bytes left, asking for 5 fails and leaves none.
    i_ = s_.size();
    return end_ = true, false;
  }
  out = s_.substr(i_, n);
  i_ += n;
  return true;
}

bool plainreader::line(std::string& out) {
  if (i_ == s_.size()) return end_ = true, false;
  const size_t lf = s_.find('\n', i_);
  if (lf == std::string::npos) {
    out = s_.substr(i_);
    i_ = s_.size();
    end_ = true;
  } else {
    out = s_.substr(i_, lf - i_);
    i_ = lf + 1;
  }
  return true;
}

int plainreader::findword(const keyset& keys) {
  std::string w;
  for (;;) {
    if (!word(w)) return -1;
    if (const spelled k = keys.find(w); k.iskey()) return static_cast<int>(k.index());
  }
}

const std::vector<keyset>& keysets() {
  static const std::vector<keyset> sets = {
      {"----------"},
      {"Tossed", "Scanned"},
      {"Tossed"},
      {"T", "Tossed"},
      {"Scanned", "----------"},
      {"ab", "a", "abc"},
      {"Tossed", "Scanned", "Tos", "S"},
      {"0123456789abcdef"},
  };
  return sets;
}

int64_t countof(const std::string& w) {
  size_t i = 0;
  bool negative = false;
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
    negative = w[0] == '-';
    i = 1;
  }
  uint64_t v = 0;
  // Stops at the first other byte, so "12ab" gives 12.
  for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
    v = v * 10 + static_cast<unsigned>(w[i] - '0');
  }
  return static_cast<int64_t>(negative ? 0 - v : v);
}

}  // namespace orv::model
