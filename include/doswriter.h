// The CR LF writer of the console and the reports.
#ifndef ORVANTIS_DOSWRITER_H_
#define ORVANTIS_DOSWRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orv {

/// Writes DOS text: every '\n' goes out as CR LF, other bytes as they are.
/// Errors are sticky: once a write fails, ok() stays false.
class doswriter {
 public:
  /// Writes to an open file, which the writer does not own.
  explicit doswriter(std::FILE* f) : f_(f) {}
  /// Writes to an open file, which the writer does not own, and, when
  /// `copy` is not null, appends the same bytes to `copy`.
  doswriter(std::FILE* f, std::string* copy) : f_(f), s_(copy) {}
  /// Collects the text in a string, for tests.
  explicit doswriter(std::string* s) : s_(s) {}

  void put(std::string_view text);
  void put(int64_t n);
  /// `n` blanks.
  void blanks(size_t n);

  /// Pushes buffered text to the file; false if anything failed so far.
  bool flush();
  bool ok() const { return ok_; }
  /// Bytes written so far, each CR LF counted as two.
  size_t written() const { return written_; }

 private:
  void raw(const char* p, size_t n);

  std::FILE* f_ = nullptr;
  std::string* s_ = nullptr;
  bool ok_ = true;
  size_t written_ = 0;
};

}  // namespace orv

#endif  // ORVANTIS_DOSWRITER_H_
