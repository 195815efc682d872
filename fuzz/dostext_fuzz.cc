// The DOS text reader under a random sequence of reads.
//
// Input: one byte for a block size (tiny, or 80 to 461 bytes), one for the
// source's chunk size, one for the number of operations, that many
// operation bytes, then the text. The operations
// (tests/support/readermodel.h) run with the default block size and whole
// reads, with the chosen sizes, and on the plain model of the reading
// rules: the three traces must be the same, and no read may break the
// reader's promises.
#include <cstdint>
#include <string>
#include <string_view>

#include "dostext.h"
#include "fuzzing.h"
#include "readermodel.h"

namespace {

std::string realtrace(std::string_view ops, std::string_view text, size_t block, size_t chunk,
                      bool skip) {
  orv::memsource src(text, chunk);
  orv::dosreader r(src, block);
  orv::model::realreader reader(r, skip);
  return orv::model::runops(reader, ops);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orv::fuzz::heapcopy input(data, size);
  orv::fuzz::cursor in(input.bytes());
  // Tiny blocks put seams everywhere; blocks of 80 to 461 bytes also hold
  // words whole for the in-place search.
  const unsigned b = in.byte();
  size_t block = b < 128 ? 1 + b % 16 : 80 + 3 * (b - 128);
  size_t chunk = 1 + in.byte() % 64;
  std::string_view ops = in.take(in.byte() % 64);
  std::string_view text = in.rest();
  orv::model::plainreader m(text);
  const std::string plain = orv::model::runops(m, ops);
  // The header search with and without its look ahead (findskips).
  FUZZCHECK(realtrace(ops, text, orv::dosreader::blocksize, SIZE_MAX, true) == plain);
  FUZZCHECK(realtrace(ops, text, orv::dosreader::blocksize, SIZE_MAX, false) == plain);
  FUZZCHECK(realtrace(ops, text, block, chunk, true) == plain);
  return 0;
}
