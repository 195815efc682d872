// Helpers of the fuzz targets: a private copy of the input, a cursor that
// takes parameters from its front, and a check that aborts, so that both
// libFuzzer and the replay driver report a broken invariant as a crash.
#ifndef ORVANTIS_FUZZ_FUZZING_H_
#define ORVANTIS_FUZZ_FUZZING_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "dates.h"
#include "echotags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace orv::fuzz {

#define FUZZCHECK(cond)                                                             \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

/// The input copied into a heap block of exactly its size, so that reading
/// one byte too far is caught by AddressSanitizer.
class heapcopy {
 public:
  heapcopy(const uint8_t* data, size_t size) : buf_(new char[size]), size_(size) {
    if (size != 0) std::memcpy(buf_.get(), data, size);
  }
  std::string_view bytes() const { return {buf_.get(), size_}; }

 private:
  std::unique_ptr<char[]> buf_;
  size_t size_;
};

/// Takes parameter bytes from the front of the input; 0 once it is used up.
class cursor {
 public:
  explicit cursor(std::string_view bytes) : rest_(bytes) {}
  uint8_t byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  /// The next `n` bytes, or fewer when the input ends.
  std::string_view take(size_t n) {
    std::string_view got = rest_.substr(0, n);
    rest_.remove_prefix(got.size());
    return got;
  }
  std::string_view rest() const { return rest_; }
  /// A plausible today from the next three bytes: day 1-31, month 1-12,
  /// year 1980-2235.
  date today() {
    date d;
    d.day = 1 + byte() % 31;
    d.mon = 1 + byte() % 12;
    d.year = 1980 + byte();
    return d;
  }

 private:
  std::string_view rest_;
};

}  // namespace orv::fuzz

namespace orv::fuzz {

/// The groups of a table's slots, slot 0 (always 0) first.
inline std::vector<unsigned char> groupsof(const echotags& t) {
  std::vector<unsigned char> g(t.numoftags() + 1, 0);
  for (size_t x = 1; x <= t.numoftags(); ++x) g[x] = t.group(x);
  return g;
}

}  // namespace orv::fuzz

#endif  // ORVANTIS_FUZZ_FUZZING_H_
