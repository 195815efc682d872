// DOS text: the reading rules every text file of the program follows, and
// the CR LF writer for the console and the reports.
//
// Reading rules:
//  - every CR (0x0D) is dropped wherever it stands, so CR LF and LF read alike;
//  - a Ctrl-Z (0x1A) ends the file, nothing behind it is read;
//  - white space is exactly 0x09-0x0D and 0x20; bytes 0x80-0xFF are ordinary;
//  - the end of the file counts as met only after a read has tried to go
//    beyond the last byte; taking the last byte does not meet it;
//  - a read that fails leaves its destination unchanged.
// A read error of the source ends the input as the end of the file does.
#ifndef ORVANTIS_DOSTEXT_H_
#define ORVANTIS_DOSTEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

/// A source of raw bytes, read front to back once.
class bytesource {
 public:
  virtual ~bytesource() = default;
  /// Fills up to `n` bytes of `buf`; returns how many. 0 means the end of
  /// the source or a read error: both end the input.
  virtual size_t read(unsigned char* buf, size_t n) = 0;
};

/// Bytes of an open stdio file. Owns the file and closes it.
class filesource : public bytesource {
 public:
  explicit filesource(std::FILE* f) : f_(f) {}
  ~filesource() override;
  filesource(const filesource&) = delete;
  filesource& operator=(const filesource&) = delete;
  size_t read(unsigned char* buf, size_t n) override;

 private:
  std::FILE* f_;
};

/// Bytes held in memory; the caller keeps them alive. For tests and fuzzing.
class memsource : public bytesource {
 public:
  explicit memsource(std::string_view bytes) : rest_(bytes) {}
  /// `chunk` caps each read, so tests can put block seams where they like.
  memsource(std::string_view bytes, size_t chunk) : rest_(bytes), chunk_(chunk) {}
  size_t read(unsigned char* buf, size_t n) override;

 private:
  std::string_view rest_;
  size_t chunk_ = SIZE_MAX;
};

/// True for the six white-space bytes of DOS text.
inline bool isblankbyte(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

/// True for the 52 ASCII letters and nothing else.
inline bool isletter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// Reads DOS text from a byte source in large blocks. Memory stays at one
/// block plus what the caller asks to keep, whatever the file's size.
class dosreader {
 public:
  static constexpr size_t blocksize = 256 * 1024;

  /// `blocksize` is a parameter only so tests can force block seams.
  explicit dosreader(bytesource& src, size_t block = blocksize);

  /// True once a read has tried to go beyond the last byte.
  bool metend() const { return metend_; }

  /// Skips white space, line ends included, none needed.
  void skipblank();

  /// Reads a word: skips white space, takes the longest run of other bytes,
  /// leaves the white-space byte behind it unread. At most `keep` bytes of it
  /// are stored in `out`, the rest is consumed. Fails, leaving `out` as it
  /// was, when the file ends before a word begins.
  bool word(std::string& out, size_t keep = SIZE_MAX);

  /// Consumes a word like word() without storing it.
  bool skipword();

  /// Reads a number: skips white space, takes one optional sign and the
  /// decimal digits behind it, leaves the first other byte unread. The value
  /// is the decimal value modulo 2^64 as a signed 64-bit number. Fails,
  /// leaving `out` unchanged, when no digit follows the sign (the sign stays
  /// consumed, the byte that stopped the read stays unread).
  bool number(int64_t& out);

  /// Reads exactly `n` bytes as they come, white space included. Fails,
  /// leaving `out` unchanged, when fewer than `n` are left.
  bool chars(size_t n, std::string& out);

  /// Reads words, as word() would one after another, until one equals one of
  /// `keys`, and returns its index; -1 when the file ends first. Keys are
  /// non-empty words. The words passed over are never stored, so this runs
  /// at close to the speed of memory.
  int findword(std::span<const std::string_view> keys);

  /// The bytes read from the file but not yet consumed, with the text rules
  /// already applied (no CR, nothing from a Ctrl-Z on). It may be empty, and
  /// it ends wherever the current block ends, which is not the end of the
  /// file unless metend() says so. For parsers that take a fast path over
  /// whole records in the block and fall back to the reads above near its end.
  std::string_view buffered() const {
    return {reinterpret_cast<const char*>(pos_), static_cast<size_t>(end_ - pos_)};
  }
  /// Consumes `n` bytes of buffered(); n must not exceed its size.
  void consume(size_t n) { pos_ += n; }

  /// Calls `chunk(first, last)` for consecutive pieces of the next word, in
  /// order, after skipping white space. Returns false, calling nothing, when
  /// the file ends before a word begins. The building block of the word reads.
  template <class Chunk>
  bool eachword(Chunk&& chunk);

 private:
  /// Refills the block when it is used up; false at the end of the input.
  bool more() { return pos_ != end_ || fill(); }
  bool fill();

  bytesource& src_;
  std::unique_ptr<unsigned char[]> buf_;
  size_t cap_;
  const unsigned char* pos_ = nullptr;
  const unsigned char* end_ = nullptr;
  bool srcdone_ = false;  // source exhausted, failed or Ctrl-Z seen
  bool metend_ = false;
};

template <class Chunk>
bool dosreader::eachword(Chunk&& chunk) {
  skipblank();
  if (pos_ == end_) return false;  // skipblank met the end
  for (;;) {
    const unsigned char* p = pos_;
    while (p != end_ && !isblankbyte(*p)) ++p;
    chunk(pos_, p);
    pos_ = p;
    if (p != end_) return true;
    if (!fill()) {
      metend_ = true;  // the word ran up to the last byte
      return true;
    }
  }
}

/// Writes DOS text: every '\n' goes out as CR LF, other bytes as they are.
/// Errors are sticky: once a write fails, ok() stays false.
class doswriter {
 public:
  /// Writes to an open file, which the writer does not own.
  explicit doswriter(std::FILE* f) : f_(f) {}
  /// Collects the text in a string, for tests.
  explicit doswriter(std::string* s) : s_(s) {}

  void put(std::string_view text);
  void put(int64_t n);
  /// `n` blanks.
  void blanks(size_t n);

  /// Pushes buffered text to the file; false if anything failed so far.
  bool flush();
  bool ok() const { return ok_; }

 private:
  void raw(const char* p, size_t n);

  std::FILE* f_ = nullptr;
  std::string* s_ = nullptr;
  bool ok_ = true;
};

}  // namespace orv

#endif  // ORVANTIS_DOSTEXT_H_
