// DOS text: the reading rules every text file of the program follows, read
// the plain way, one read after another.
//
// Reading rules:
//  - every CR (0x0D) is dropped wherever it stands, so CR LF and LF read alike;
//  - a Ctrl-Z (0x1A) ends the file, nothing behind it is read;
//  - white space is exactly 0x09-0x0D and 0x20; bytes 0x80-0xFF are ordinary;
//  - the end of the file counts as met only after a read has tried to go
//    beyond the last byte; taking the last byte does not meet it;
//  - a read that fails leaves its destination unchanged.
// A read error of the source ends the input as the end of the file does.
//
// The log's hot path reads the reader's block in place (keyscan.h) and
// hands back to these reads wherever the block cannot tell.
#ifndef ORVANTIS_DOSTEXT_H_
#define ORVANTIS_DOSTEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "ascii.h"
#include "textbytes.h"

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

/// Whether `s` is well-formed UTF-8: no stray continuation byte, no
/// truncated, overlong or surrogate sequence, nothing above U+10FFFF.
bool isutf8(std::string_view s);

/// The first white-space byte of [p, e), or e.
const unsigned char* findblank(const unsigned char* p, const unsigned char* e);
/// The first byte of [p, e) that is no white space, or e.
const unsigned char* skipblanks(const unsigned char* p, const unsigned char* e);

/// Reads DOS text from a byte source in large blocks. Memory stays at one
/// block plus what the caller asks to keep, whatever the file's size.
class dosreader {
 public:
#ifdef ORVANTIS_READ_BLOCK
  // The libFuzzer build reads in small blocks: block seams within inputs,
  // and no large block to map and poison on every run.
  static constexpr size_t blocksize = ORVANTIS_READ_BLOCK;
#else
  static constexpr size_t blocksize = 256 * 1024;
#endif

  /// `blocksize` is a parameter only so tests can force block seams.
  explicit dosreader(bytesource& src, size_t block = blocksize);
  ~dosreader();
  dosreader(const dosreader&) = delete;
  dosreader& operator=(const dosreader&) = delete;

  /// True once a read has tried to go beyond the last byte.
  bool metend() const { return metend_; }

  /// Skips white space, line ends included, none needed.
  void skipblank();
  /// skipblank(), returning the number of line feeds it skipped.
  size_t skipblanklines();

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

  /// Reads a line: the bytes up to the next line feed, which is consumed and
  /// not stored; CRs are dropped as everywhere. The last line of a file
  /// needs no line feed. Fails, leaving `out` as it was and meeting the end,
  /// when no byte is left.
  bool line(std::string& out);

  /// Calls `chunk(first, last)` for consecutive pieces of the next word, in
  /// order, after skipping white space. Returns false, calling nothing, when
  /// the file ends before a word begins. The building block of the word reads.
  template <class Chunk>
  bool eachword(Chunk&& chunk);

  /// Hands the unread bytes of the block, as the file has them (CRs
  /// included, cut at a Ctrl-Z), to `scan(first, last)`, which returns the
  /// position in [first, last] it settled on; the reader goes on from there.
  /// The bytes stay valid until `scan` returns. From the settled point the
  /// reads must give what they would have given from `first`, less what
  /// the scan took in: a scan settles between words, or behind a word it
  /// read whole. With the block used up it is filled first; at the end of
  /// the input nothing is called and nothing is met.
  template <class Scan>
  void inplace(Scan&& scan) {
    if (pos_ == end_ && !fill()) return;
    pos_ = scan(pos_, static_cast<const unsigned char*>(end_));
  }

 private:
  /// Reads the next block; false at the end of the input.
  bool fill();
  /// Moves pos_ over CRs, refilling as needed; false at the end of the input.
  bool nextreal();

  bytesource& src_;
  // The block starts on a page: the kernel copies the file into it faster.
  static constexpr std::align_val_t blockalign{4096};
  struct blockdelete {
    void operator()(unsigned char* p) const { ::operator delete[](p, blockalign); }
  };
  std::unique_ptr<unsigned char[], blockdelete> buf_;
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
    const unsigned char* p = findblank(pos_, end_);
    if (p != pos_) chunk(pos_, p);
    pos_ = p;
    if (p != end_ && !iscr(*p)) return true;  // ended by white space
    // At a CR or the end of the block: the word goes on when the next byte
    // that is no CR is a word byte.
    if (!nextreal()) {
      metend_ = true;  // the word ran up to the last byte
      return true;
    }
    if (isblankbyte(*pos_)) return true;
  }
}

}  // namespace orv

#endif  // ORVANTIS_DOSTEXT_H_
