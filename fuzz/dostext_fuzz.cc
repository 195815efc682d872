// The DOS text reader under a random sequence of reads.
//
// Input: one byte for a block size (tiny, or 80 to 461 bytes), one for the
// source's chunk size, one for the number of operations, that many
// operation bytes, then the text. Each operation byte picks word, word with a keep limit, skipword,
// number, chars(n), skipblank, findword over a set of keys, or every key
// to the end with the words behind it, read in place by a blockscan where
// the block can tell. The sequence runs with the default block size and
// whole reads, and with the chosen sizes; and once more with findword and
// the in-place reads done by plain word reads. All three traces must be
// the same, and every read must keep the reader's promises.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dostext.h"
#include "fuzzing.h"

namespace {

using orv::dosreader;
using orv::isblankbyte;

const std::string sentinel = "\x01untouched";
constexpr int64_t numsentinel = 0x5eed;

// Key sets of findword within its rules (one to four words of 1 to 16
// bytes, at most two distinct first bytes), some keys prefixes of others.
struct keychoice {
  keychoice(std::initializer_list<std::string_view> w) : words(w), keys(w) {}
  std::vector<std::string_view> words;
  orv::keyset keys;
};
const keychoice keysets[] = {
    {"----------"},
    {"Tossed", "Scanned"},
    {"Tossed"},
    {"T", "Tossed"},
    {"Scanned", "----------"},
    {"ab", "a", "abc"},
    {"Tossed", "Scanned", "Tos", "S"},
    {"0123456789abcdef"},
};
constexpr size_t numkeysets = sizeof keysets / sizeof keysets[0];

bool cleanword(std::string_view w) {
  for (unsigned char c : w) {
    if (isblankbyte(c) || c == 0x1A) return false;
  }
  return true;
}

bool cleanchars(const std::string& s) {
  for (unsigned char c : s) {
    if (c == 0x0D || c == 0x1A) return false;
  }
  return true;
}

void note(std::string& trace, char op, bool ok, std::string_view value, bool metend) {
  trace += op;
  trace += ok ? '+' : '-';
  trace += metend ? 'E' : '.';
  trace += std::to_string(value.size());
  trace += ':';
  trace += value;
}

// Runs the operations over `text`; returns the trace. `plain` does findword
// and the in-place reads with word reads instead.
std::string runops(std::string_view ops, std::string_view text, size_t block, size_t chunk,
                   bool plain) {
  orv::memsource src(text, chunk);
  dosreader r(src, block);
  std::string trace;
  auto readword = [&](size_t keep) {
    bool ended = r.metend();
    std::string w = sentinel;
    bool ok = r.word(w, keep);
    FUZZCHECK(!ended || !ok);
    FUZZCHECK(!ended || r.metend());
    if (ok) {
      FUZZCHECK(w.size() <= keep);
      FUZZCHECK(keep == 0 || !w.empty());
      FUZZCHECK(cleanword(w));
    } else {
      FUZZCHECK(w == sentinel);
      FUZZCHECK(r.metend());  // a word read fails only at the end
    }
    note(trace, 'w', ok, ok ? w : "", r.metend());
    return ok;
  };
  for (unsigned char op : ops) {
    bool ended = r.metend();
    unsigned param = op / 8;
    switch (op % 8) {
      case 0:
        readword(SIZE_MAX);
        break;
      case 1:
        readword(param % 12);
        break;
      case 2: {
        bool ok = r.skipword();
        FUZZCHECK(!ended || !ok);
        FUZZCHECK(ok || r.metend());
        note(trace, 's', ok, "", r.metend());
        break;
      }
      case 3: {
        int64_t n = numsentinel;
        bool ok = r.number(n);
        FUZZCHECK(!ended || !ok);
        FUZZCHECK(ok || n == numsentinel);
        note(trace, 'n', ok, ok ? std::to_string(n) : "", r.metend());
        break;
      }
      case 4: {
        size_t n = 1 + param % 12;
        std::string s = sentinel;
        bool ok = r.chars(n, s);
        FUZZCHECK(!ended || !ok);
        if (ok) {
          FUZZCHECK(s.size() == n);
          FUZZCHECK(cleanchars(s));
        } else {
          FUZZCHECK(s == sentinel);
          FUZZCHECK(r.metend());
        }
        note(trace, 'c', ok, ok ? s : "", r.metend());
        break;
      }
      case 5:
        r.skipblank();
        note(trace, 'b', true, "", r.metend());
        break;
      case 6: {
        const keychoice& set = keysets[param % numkeysets];
        int k = -1;
        if (plain) {
          for (std::string w; k < 0 && r.word(w);) {
            for (size_t i = 0; i < set.keys.size(); ++i) {
              if (w == set.words[i]) k = static_cast<int>(i);
            }
          }
        } else {
          k = r.findword(set.keys);
        }
        FUZZCHECK(k >= -1 && k < static_cast<int>(set.keys.size()));
        FUZZCHECK(k >= 0 || r.metend());
        FUZZCHECK(!ended || k < 0);
        note(trace, 'f', k >= 0, std::to_string(k), r.metend());
        break;
      }
      default: {
        // Every key of a set to the end of the text, each with the first
        // `take` of the n words behind it: read in place as far as the
        // block can tell, then by the ordinary reads, and so on; or all by
        // plain word reads.
        const keychoice& set = keysets[param % numkeysets];
        const size_t n = 1 + (param / 2) % 4;
        const size_t take = 1 + param % n;
        auto plainkey = [&]() {
          for (std::string w; r.word(w);) {
            for (size_t i = 0; i < set.keys.size(); ++i) {
              if (w == set.words[i]) return static_cast<int>(i);
            }
          }
          return -1;
        };
        for (;;) {
          if (!plain) {
            orv::blockscan scan(r, set.keys);
            std::string_view peeked[4];
            std::span<std::string_view> views(peeked, n);
            for (;;) {
              const int k = scan.findword();
              FUZZCHECK(k >= -1 && k < static_cast<int>(set.keys.size()));
              if (k < 0 || !scan.peek(views)) break;
              note(trace, 'k', true, std::to_string(k), false);
              for (std::string_view w : views) {
                FUZZCHECK(!w.empty() && cleanword(w) && w.find('\r') == std::string_view::npos);
              }
              for (size_t i = 0; i < take; ++i) note(trace, 'p', true, views[i], false);
              scan.consume(views[take - 1]);
              scan.settle();
            }
          }
          const int k = plain ? plainkey() : r.findword(set.keys);
          if (k < 0) break;
          note(trace, 'k', true, std::to_string(k), false);
          for (size_t i = 0; i < take; ++i) {
            std::string w = sentinel;
            bool ok = r.word(w);
            note(trace, 'p', ok, ok ? w : "", false);
          }
        }
        FUZZCHECK(r.metend());
        note(trace, 'K', true, "", r.metend());
        break;
      }
    }
    FUZZCHECK(!ended || r.metend());
  }
  // Read the rest word by word: each success takes at least one byte, so
  // this ends, and it ends at the end of the text.
  while (readword(SIZE_MAX)) {
  }
  FUZZCHECK(r.metend());
  std::string s = sentinel;
  int64_t n = numsentinel;
  FUZZCHECK(!r.chars(1, s) && s == sentinel);
  FUZZCHECK(!r.number(n) && n == numsentinel);
  FUZZCHECK(!r.skipword());
  r.skipblank();
  FUZZCHECK(r.metend());
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orv::fuzz::heapcopy input(data, size);
  orv::fuzz::cursor in(input.bytes());
  // Tiny blocks put seams everywhere; blocks of 80 to 461 bytes also hold
  // records whole for the in-place reads.
  const unsigned b = in.byte();
  size_t block = b < 128 ? 1 + b % 16 : 80 + 3 * (b - 128);
  size_t chunk = 1 + in.byte() % 64;
  std::string_view ops = in.take(in.byte() % 64);
  std::string_view text = in.rest();
  std::string whole = runops(ops, text, dosreader::blocksize, SIZE_MAX, false);
  std::string small = runops(ops, text, block, chunk, false);
  std::string plain = runops(ops, text, block, chunk, true);
  FUZZCHECK(whole == small);
  FUZZCHECK(whole == plain);
  return 0;
}
