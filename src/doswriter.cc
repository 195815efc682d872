/*
 * Sends text and numbers to a string, a file or both, with each LF in text written as CR LF; all
 * output passes through raw(), whose write errors flush() reports.
 */
#include "doswriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace orv {

void doswriter::raw(const char* p, size_t n) {
  if (n == 0) return;
  written_ += n;
  if (s_ != nullptr) s_->append(p, n);
  // After a failed write the file gets nothing more, though written_ and the string still grow.
  if (f_ != nullptr && ok_ && std::fwrite(p, 1, n, f_) != n) ok_ = false;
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
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room.
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, n);
  raw(digits, static_cast<size_t>(r.ptr - digits));
}

void doswriter::blanks(size_t n) {
  static const char run[] = "                                ";
  while (n > 0) {
    // Less one for the closing NUL, which must not be written.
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
