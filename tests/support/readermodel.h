// The reading rules of DOS text as a plain model, and one interpreter of
// read operations that runs them on the model or on the real reader, so
// that the tests and the fuzz targets hold the reader against the same
// model the same way. Also the log's tally done by plain word reads.
#ifndef ORVANTIS_TESTS_SUPPORT_READERMODEL_H_
#define ORVANTIS_TESTS_SUPPORT_READERMODEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dates.h"
#include "dostext.h"
#include "echotags.h"
#include "keyscan.h"
#include "logread.h"

namespace orv::model {

/// The reading rules over the text with CRs dropped and cut at the first
/// Ctrl-Z, one byte at a time.
class plainreader {
 public:
  explicit plainreader(std::string_view raw);
  bool metend() const { return end_; }
  void skipblank();
  bool word(std::string& out, size_t keep = SIZE_MAX);
  bool skipword();
  bool number(int64_t& out);
  bool chars(size_t n, std::string& out);
  bool line(std::string& out);
  int findword(const keyset& keys);

 private:
  std::string s_;
  size_t i_ = 0;
  bool end_ = false;
};

/// The real reader behind the model's interface.
class realreader {
 public:
  /// `skip`: findword() passes over text by skipnokeys() first.
  explicit realreader(dosreader& r, bool skip = findskips) : r_(r), skip_(skip) {}
  bool metend() const { return r_.metend(); }
  void skipblank() { r_.skipblank(); }
  bool word(std::string& out, size_t keep = SIZE_MAX) { return r_.word(out, keep); }
  bool skipword() { return r_.skipword(); }
  bool number(int64_t& out) { return r_.number(out); }
  bool chars(size_t n, std::string& out) { return r_.chars(n, out); }
  bool line(std::string& out) { return r_.line(out); }
  int findword(const keyset& keys) {
    const spelled k = orv::findword(r_, keys, skip_);
    return k.iskey() ? static_cast<int>(k.index()) : -1;
  }

 private:
  dosreader& r_;
  bool skip_;
};

/// Key sets within the search's rules (one to four words of 1 to 16 bytes,
/// at most two distinct first bytes), some keys prefixes of others.
const std::vector<keyset>& keysets();

/// Runs read operations on `r` and returns a trace of what each gave. Each
/// operation byte picks, by its value modulo 8: a word, a word keeping up
/// to 11 bytes, a skipped word, a number, 1 to 12 chars, skipping white
/// space or a line (as the rest of the byte is even or odd), a search for
/// the words of a key set, or every key of a set to the end with up to four
/// words behind each. The rest of the text is read word by word at the end.
/// A read that breaks one of the reader's promises puts "BROKEN" in the
/// trace, which the model never does.
template <class Reader>
std::string runops(Reader& r, std::string_view ops) {
  static const std::string sentinel = "\x01untouched";
  constexpr int64_t numsentinel = 0x5eed;
  std::string trace;
  auto check = [&](bool promise, const char* what) {
    if (!promise) trace += std::string(" BROKEN: ") + what + " ";
  };
  auto note = [&](char op, bool ok, std::string_view value) {
    trace += op;
    trace += ok ? '+' : '-';
    trace += r.metend() ? 'E' : '.';
    trace += std::to_string(value.size());
    trace += ':';
    trace += value;
  };
  auto clean = [](std::string_view w, bool blanksok) {
    for (unsigned char c : w) {
      if (c == 0x0D || c == 0x1A || (!blanksok && isblankbyte(c))) return false;
    }
    return true;
  };
  auto readword = [&](size_t keep) {
    const bool ended = r.metend();
    std::string w = sentinel;
    const bool ok = r.word(w, keep);
    check(!ended || !ok, "a word after the end");
    if (ok) {
      check(w.size() <= keep && (keep == 0 || !w.empty()) && clean(w, false), "a clean word");
    } else {
      check(w == sentinel && r.metend(), "a failed word read ends the text, changes nothing");
    }
    note('w', ok, ok ? w : "");
    return ok;
  };
  for (unsigned char op : ops) {
    const bool ended = r.metend();
    const unsigned param = op / 8;
    switch (op % 8) {
      case 0:
        readword(SIZE_MAX);
        break;
      case 1:
        readword(param % 12);
        break;
      case 2: {
        const bool ok = r.skipword();
        check((!ended || !ok) && (ok || r.metend()), "a skipped word");
        note('s', ok, "");
        break;
      }
      case 3: {
        int64_t n = numsentinel;
        const bool ok = r.number(n);
        check((!ended || !ok) && (ok || n == numsentinel), "a number");
        note('n', ok, ok ? std::to_string(n) : "");
        break;
      }
      case 4: {
        const size_t n = 1 + param % 12;
        std::string s = sentinel;
        const bool ok = r.chars(n, s);
        check(!ended || !ok, "chars after the end");
        check(ok ? s.size() == n && clean(s, true) : s == sentinel && r.metend(), "chars");
        note('c', ok, ok ? s : "");
        break;
      }
      case 5:
        if (param % 2 == 0) {
          r.skipblank();
          note('b', true, "");
        } else {
          std::string s = sentinel;
          const bool ok = r.line(s);
          check(!ended || !ok, "a line after the end");
          check(ok ? s.find_first_of("\r\n") == std::string::npos : s == sentinel && r.metend(),
                "a line");
          note('l', ok, ok ? s : "");
        }
        break;
      case 6: {
        const keyset& set = keysets()[param % keysets().size()];
        const int k = r.findword(set);
        check(k >= -1 && k < static_cast<int>(set.size()), "a key's index");
        check((k >= 0 || r.metend()) && (!ended || k < 0), "a search");
        note('f', k >= 0, std::to_string(k));
        break;
      }
      default: {
        // Every key of a set to the end, each with the `take` words behind it.
        const keyset& set = keysets()[param % keysets().size()];
        const size_t take = param / 8 % 5;
        for (int k; (k = r.findword(set)) >= 0;) {
          note('k', true, std::to_string(k));
          for (size_t i = 0; i < take; ++i) {
            std::string w = sentinel;
            const bool ok = r.word(w);
            note('p', ok, ok ? w : "");
          }
        }
        check(r.metend(), "every key to the end");
        note('K', true, "");
        break;
      }
    }
    check(!ended || r.metend(), "the end stays met");
  }
  // Each word read takes at least one byte, so this ends, at the end.
  while (readword(SIZE_MAX)) {
  }
  std::string s = sentinel;
  int64_t n = numsentinel;
  check(r.metend() && !r.chars(1, s) && s == sentinel && !r.number(n) && n == numsentinel &&
            !r.skipword(),
        "every read fails at the end");
  r.skipblank();
  check(r.metend(), "the end stays met");
  return trace;
}

/// The leading decimal digits of `w` after an optional sign, modulo 2^64;
/// none give 0.
int64_t countof(const std::string& w);

/// The log's tally for `today` done the plain way, one word read after
/// another, as a model of tallylog().
template <class Reader>
void plaintally(Reader& r, date today, echotags& t) {
  static const std::string months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto onorafter = [](const date& d, const date& first) {
    if (d.year != first.year) return d.year > first.year;
    if (d.mon != first.mon) return d.mon > first.mon;
    return d.day >= first.day;
  };
  const date first = windowstart(today);
  date hdr;
  std::string w;
  std::string cmonth;
  for (;;) {
    if (!r.word(w)) return;
    if (w != "----------") continue;
    r.number(hdr.day);
    r.chars(1, w);
    r.chars(3, cmonth);
    r.chars(1, w);
    r.number(hdr.year);
    if (r.metend()) return;
    for (int m = 0; m < 12; ++m) {
      if (cmonth == months[m]) hdr.mon = m + 1;
    }
    if (onorafter(hdr, first)) break;
  }
  std::string count;
  std::string tag;
  while (!r.metend()) {
    if (!r.word(w)) return;
    if (w != "Tossed" && w != "Scanned") continue;
    const direction dir = w == "Tossed" ? direction::incoming : direction::outgoing;
    if (!r.word(count)) return;
    if (count == "Packet") continue;
    if (!r.skipword() || !r.skipword() || !r.word(tag)) return;
    t.record(tag, countof(count), dir);
  }
}

}  // namespace orv::model

#endif  // ORVANTIS_TESTS_SUPPORT_READERMODEL_H_
