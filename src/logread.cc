#include "logread.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "keyscan.h"

namespace orv {

namespace {

bool isleap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t monthlength(int64_t mon, int64_t year) {
  switch (mon) {
    case 2:
      return isleap(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

constexpr keyset headerkey{"----------"};

// The keys of entrykinds, in its order: a key's index is its row.
constexpr keyset entrykeys = [] {
  std::array<std::string_view, std::size(entrykinds)> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = entrykinds[i].key;
  return keyset(keys);
}();
// The words of an entry behind its key, the count first (word 0) and the
// tag last (word tagword). The in-place reads take them as a constant, the
// same for every kind of entry; a kind of other words would need its own.
constexpr int tagword = entrykinds[0].words - 1;
static_assert(std::ranges::all_of(entrykinds,
                                  [](const entrykind& k) {
                                    return k.words == tagword + 1 && k.words >= 2;
                                  }),
              "every kind of entry takes the same words: a count, a tag and the words between");
static_assert(std::ranges::all_of(entrykinds,
                                  [](const entrykind& k) {
                                    return static_cast<size_t>(k.dir) < directions;
                                  }),
              "every direction has its count");

direction directionof(spelled key) { return entrykinds[key.index()].dir; }

// Month number of a three-letter abbreviation, or 0 if it names none.
int64_t monthnumber(std::string_view m) {
  for (size_t i = 0; i < std::size(monthnames); ++i) {
    if (m == monthnames[i]) return static_cast<int64_t>(i) + 1;
  }
  return 0;
}

}  // namespace

bool opensthewindow(const date& d, const date& first) {
  if (d.year != first.year) return d.year > first.year;
  if (d.mon != first.mon) return d.mon > first.mon;
  return d.day >= first.day;
}

bool nextheader(dosreader& log, date& hdr) {
  if (!findword(log, headerkey).iskey()) return false;
  date d = hdr;
  std::string tok;
  std::string cmonth;
  log.number(d.day);
  log.chars(1, tok);
  log.chars(3, cmonth);
  log.chars(1, tok);
  log.number(d.year);
  // Once the end is met every later read fails too, so one check will do.
  if (log.metend()) return false;
  if (int64_t m = monthnumber(cmonth); m != 0) d.mon = m;
  hdr = d;
  return true;
}

namespace {

// Reads words until a date header on or after `first` has been read whole.
// False when the log ends first. The fields of a header that cannot be read
// keep the previous header's values (0 before any header).
bool findstart(dosreader& log, const date& first) {
  date hdr;
  while (nextheader(log, hdr)) {
    if (opensthewindow(hdr, first)) return true;
  }
  return false;
}

// The word after the keyword, taken a piece at a time: the count, whose
// leading decimal digits after an optional sign give the value modulo 2^64
// (none give 0), or "Packet". A huge word costs no memory.
class countword {
 public:
  void feed(const unsigned char* p, const unsigned char* e) {
    if (p == e) return;
    if (len_ == 0) {
      packet_ = *p == 'P';  // which rules out a sign and digits
      if (*p == '+' || *p == '-') {
        negative_ = *p++ == '-';
        len_ = 1;
      }
    }
    while (digits_ && p != e) {
      const unsigned d = static_cast<unsigned>(*p) - '0';
      if (d > 9) {
        digits_ = false;
        break;
      }
      v_ = v_ * 10 + d;
      ++p;
      ++len_;
    }
    for (; packet_ && p != e; ++p, ++len_) {
      packet_ = len_ < packet.size() && *p == static_cast<unsigned char>(packet[len_]);
    }
    len_ += static_cast<size_t>(e - p);
  }
  bool ispacket() const { return packet_ && len_ == packet.size(); }
  int64_t value() const { return static_cast<int64_t>(negative_ ? 0 - v_ : v_); }

  /// The same as feeding `w` whole and asking value(); false for "Packet".
  /// Lean, for the in-place reads, where the word is mostly one digit.
  static bool valueof(std::string_view w, int64_t& value) {
    if (const unsigned d = static_cast<unsigned char>(w[0]) - unsigned{'0'};
        w.size() == 1 && d <= 9) {
      value = d;  // the most common count by far
      return true;
    }
    if (w == packet) return false;
    auto p = reinterpret_cast<const unsigned char*>(w.data());
    const unsigned char* e = p + w.size();
    const bool negative = *p == '-';  // a word has a first byte
    p += negative || *p == '+';
    uint64_t v = 0;
    for (unsigned d; p != e && (d = static_cast<unsigned>(*p) - '0') <= 9; ++p) v = v * 10 + d;
    value = static_cast<int64_t>(negative ? 0 - v : v);
    return true;
  }

 private:
  static constexpr std::string_view packet = "Packet";
  size_t len_ = 0;
  bool packet_ = false;
  bool digits_ = true;
  bool negative_ = false;
  uint64_t v_ = 0;
};

// The words of an entry behind its key, read in place.
struct entrywords {
  std::string_view count;
  std::string_view tag;
  const unsigned char* countend;  // behind the count
  const unsigned char* end;       // behind the tag
};

// The words of an entry from q on, white space that is no CR, in the masks
// of the bytes from q; bytes beyond what is known must show as word bytes
// that are no CR (blank and cr 0). False when the masks cannot tell where
// the words are. Not called in the word form's build, which reads the log
// bytewise.
[[maybe_unused]] ORV_HOT_INLINE bool wordsat(const unsigned char* q, const textmasks::masks& m,
                                             entrywords& out) {
  // The words from q on: the byte before q counts as white space.
  uint64_t starts = textmasks::wordstarts(m, true);
  uint64_t ends = textmasks::wordends(m, true);
  const uint64_t s0 = starts;
  const uint64_t e0 = ends;
  for (int i = 0; i < tagword; ++i) {
    starts &= starts - 1;
    ends &= ends - 1;
  }
  // The tag must end inside what is known.
  if (ends == 0) return false;
  // Four word ends behind q mean four word starts: none of these is 0.
  const auto at = textmasks::lowestbit;
  const unsigned etag = at(ends);
  // The words are where the masks say unless a CR joins two of them, up to
  // the byte behind the tag.
  if ((textmasks::crjoins(m) & ((uint64_t{2} << etag) - 1)) != 0) return false;
  out.count = {reinterpret_cast<const char*>(q) + at(s0), at(e0) - at(s0)};
  out.tag = {reinterpret_cast<const char*>(q) + at(starts), etag - at(starts)};
  out.countend = q + at(e0);
  out.end = q + etag;
  return true;
}

// Reads in place the count, the two words and the tag behind the key the
// search found, from q, the white space behind the key; false when the
// block cannot tell. Uses the search's chunk `c` when it reaches far
// enough, mostly so with short entries.
template <class Form>
ORV_HOT_INLINE bool readentry(const blocktext<Form>& text, const unsigned char* q,
                              const keychunk& c, entrywords& out) {
  if (c.base != nullptr) {
    const auto o = static_cast<size_t>(q - c.base);
    // The masks of the bytes from q: those behind the chunk show as word
    // bytes that are no CR.
    if (o < 64 && wordsat(q, textmasks::masks{c.m.blank >> o, c.m.cr >> o, 0}, out)) {
      return true;
    }
  }
  if (!text.roomat(q)) return false;
  return wordsat(q, text.at(q), out);
}

// readentry() in the word form: the words one byte at a time from q,
// the white space behind the key. Any CR but one behind the tag with white
// space behind it leaves the entry to the plain reads, as do words that
// run too near the block's end for the tag's look-up key.
ORV_HOT_INLINE bool readentry(const blocktext<textmasks::wordform>& text, const unsigned char* q,
                              const keychunk&, entrywords& out) {
  // The bytes' kinds (textbytes.h) by table: one load a byte.
  static constexpr std::array<bytekind, 256> kinds = [] {
    std::array<bytekind, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = kindof(static_cast<unsigned char>(c));
    return t;
  }();
  constexpr bytekind wordbyte = bytekind::word;
  constexpr bytekind separator = bytekind::separator;
  constexpr bytekind cr = bytekind::cr;
  // A tag that starts before `stop` has its look-up key's bytes and the
  // byte behind a CR that ends it in the block.
  if (text.last() - q <= paddedtag::readable + 1) return false;
  const unsigned char* const stop = text.last() - (paddedtag::readable + 1);
  const unsigned char* p = q;
  // The next word, [start, p); false where the plain reads must decide.
  auto nextword = [&](const unsigned char*& start) {
    while (p != stop && kinds[*p] == separator) ++p;
    if (p == stop || kinds[*p] == cr) return false;
    start = p;
    while (p != stop && kinds[*p] == wordbyte) ++p;
    return p != stop;
  };
  const unsigned char* start;
  if (!nextword(start) || kinds[*p] == cr) return false;
  out.count = {reinterpret_cast<const char*>(start), static_cast<size_t>(p - start)};
  out.countend = p;
  for (int i = 1; i < tagword; ++i) {
    if (!nextword(start) || kinds[*p] == cr) return false;
  }
  if (!nextword(start)) return false;
  // A CR behind the tag ends it where white space that is no CR follows.
  if (kinds[*p] == cr && kinds[p[1]] != separator) return false;
  out.tag = {reinterpret_cast<const char*>(start), static_cast<size_t>(p - start)};
  out.end = p;
  return true;
}

// Where the in-place tally stopped: the plain reads go on at `at`; with a
// key, the entry of the key just read there is theirs to read; with none,
// the next word is still to be read.
struct stopped {
  const unsigned char* at;
  spelled key;
};

// The entries a tally by lines read by their line's form and the general
// way, which tell the vector forms whether the lines pay on this log.
struct linecounts {
  size_t bylines = 0;
  size_t general = 0;
};

// The line Ezymail writes for an entry: CR LF, two blanks, hh:mm:ss, a
// blank, the key, a blank, the count's digits, " messages into " or
// " messages from " (" message " for a count of one), the tag, CR LF. The
// word form's tally tries it behind the tag of the entry before and around
// a key the search found. Every byte but the count's and the tag's sits at
// a known place, so a few compares of eight bytes tell the line; its words
// are then where the word rules put them (no CR inside, white space that
// is no CR between them, the tag ended by a CR that a LF follows).
namespace lineform {

// Bytes 0-7 and 5-12 from the reader's place: the fixed bytes, with '0'
// where a digit stands, and 0xFF under each digit.
constexpr uint64_t bytes8(const char (&s)[9]) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<unsigned char>(s[i])} << 8 * i;
  return v;
}
constexpr uint64_t head = bytes8("\r\n  00:0");
constexpr uint64_t headdigits = bytes8("\0\0\0\0\xFF\xFF\0\xFF");
constexpr uint64_t clock = bytes8("0:00:00 ");
constexpr uint64_t clockdigits = bytes8("\xFF\0\xFF\xFF\0\xFF\xFF\0");
constexpr size_t keyat = 13;
constexpr uint64_t message = bytes8(" message");
// The six bytes behind " message" or " messages".
constexpr uint64_t six = 0xFFFFFFFFFFFFull;
constexpr uint64_t into = bytes8(" into \0\0");
constexpr uint64_t from = bytes8(" from \0\0");
constexpr size_t middle = 15;  // " messages into "
// The bytes the reader looks at from its place at most: the line's fixed
// bytes and a count and tag of ordinary length. A longer line goes the
// general way.
constexpr ptrdiff_t reach = 128;
static_assert(tagword == 3, "the line holds a count, two words and the tag");
// The fixed bytes, the longest key and count and a tag of 16 bytes fit,
// and the tag's last register is read inside `reach`.
static_assert(keyat + keyset::spelledreach + 19 + middle + 16 < reach - paddedtag::readable);
static_assert(paddedtag::readable >= sizeof(uint64_t));

// The keys of the entry table with the blank behind them, as load8() reads
// them, where they fit in eight bytes; a longer key's lines go the general
// way.
struct linekey {
  bool fits;
  uint64_t bytes;
  uint64_t mask;
};
constexpr auto linekeys = [] {
  std::array<linekey, std::size(entrykinds)> t{};
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string_view k = entrykinds[i].key;
    if (k.size() >= 8) continue;
    uint64_t v = uint64_t{blankbyte} << 8 * k.size();
    for (size_t j = 0; j < k.size(); ++j) v |= uint64_t{static_cast<unsigned char>(k[j])} << 8 * j;
    t[i] = {true, v, k.size() == 7 ? ~uint64_t{0} : (uint64_t{1} << 8 * (k.size() + 1)) - 1};
  }
  return t;
}();

// Whether w holds the fixed bytes of `fixed` and a decimal digit under
// each byte of `digits`.
constexpr bool matches(uint64_t w, uint64_t fixed, uint64_t digits) {
  const uint64_t x = w ^ fixed;  // 0 at a fixed byte, 0-9 at a digit
  constexpr uint64_t high = 0xF0F0F0F0F0F0F0F0ull;
  const uint64_t d = x & digits;
  return (x & ~digits) == 0 && ((d | (d + (0x0606060606060606ull & digits))) & high) == 0;
}

// What the line that starts at p, the CR behind a word, holds where the
// block holds `reach` bytes from p: an entry, its key, count and words; a
// key with "Packet" for its count, and `out.countend` behind it; or
// neither, in a line of any other form.
enum class holds { other, entry, packet };
constexpr uint64_t packet = bytes8("Packet \0");
constexpr uint64_t seven = 0xFFFFFFFFFFFFFFull;
ORV_HOT_INLINE holds read(const unsigned char* p, spelled& key, int64_t& count, entrywords& out) {
  if (!matches(load8(p), head, headdigits) || !matches(load8(p + 5), clock, clockdigits)) {
    return holds::other;
  }
  const uint64_t w = load8(p + keyat);
  size_t i = 0;
  while (i < std::size(linekeys) &&
         !(linekeys[i].fits && ((w ^ linekeys[i].bytes) & linekeys[i].mask) == 0)) {
    ++i;
  }
  if (i == std::size(linekeys)) return holds::other;
  key = spelled::key(i);
  const unsigned char* c = p + keyat + entrykinds[i].key.size() + 1;
  if ((load8(c) & seven) == packet) {
    out.countend = c + 6;
    return holds::packet;
  }
  const unsigned char* m = c;
  uint64_t v = 0;
  for (unsigned d; m - c < 19 && (d = static_cast<unsigned>(*m) - '0') <= 9; ++m) v = v * 10 + d;
  if (m == c || load8(m) != message) return holds::other;
  const unsigned char* const n = m + 8 + (m[8] == 's');
  if (const uint64_t w = load8(n) & six; w != into && w != from) return holds::other;
  const unsigned char* const t = n + 6;
  // The tag: up to the first low byte, a register at a time. A tag that
  // ends before `stop` has its look-up key's bytes in the block.
  const unsigned char* const stop = p + reach - paddedtag::readable;
  const unsigned char* e = t;
  for (; e < stop; e += textmasks::words::wordbytes) {
    using namespace textmasks::words;
    if (const word low = lowbytes(load(e)); low != 0) {
      e += static_cast<unsigned>(std::countr_zero(low)) / 8;
      break;
    }
  }
  if (e == t || e >= stop || !iscr(e[0]) || e[1] != '\n') return holds::other;
  count = static_cast<int64_t>(v);
  out.count = {reinterpret_cast<const char*>(c), static_cast<size_t>(m - c)};
  out.tag = {reinterpret_cast<const char*>(t), static_cast<size_t>(e - t)};
  out.countend = m;
  out.end = e;
  return holds::entry;
}

}  // namespace lineform

// Reads the line at `line` by its form (lineform): where the reads go on
// behind it, or null where the line is of another form or runs too near
// the block's end.
template <class Form>
ORV_HOT_INLINE const unsigned char* tallyline(const blocktext<Form>& text,
                                              const unsigned char* line,
                                              echotags::entrybatch& out) {
  if (text.last() - line < lineform::reach) return nullptr;
  spelled key = spelled::nokey();
  int64_t count;
  entrywords e;
  switch (lineform::read(line, key, count, e)) {
    case lineform::holds::entry:
      out.add({text.padded(e.tag), count, directionof(key)});
      return e.end;
    case lineform::holds::packet:
      return e.countend;
    case lineform::holds::other:
      break;
  }
  return nullptr;
}

// Tallies the entries of `text` from `p` on in place, up to the first one
// the block cannot tell about. With `Lines`, behind an entry's tag the
// next line is mostly one of Ezymail's entry lines, read by its form; any
// other text goes the general way, the key search and the entry's words.
template <class Form, bool Lines>
ORV_HOT_INLINE stopped tallyinplace(const blocktext<Form>& text, const unsigned char* p,
                                    echotags::entrybatch& out, linecounts& counts) {
  // The line's form is tried while lines of it come. In a log of other
  // lines (stamps with the date, say) the tries stop after a few misses in
  // a row, and start again every few hundred entries: a miss costs as
  // much as the key search saves.
  constexpr unsigned mostmisses = 8;
  // The word form also tries the key's own line (behind a line of another
  // kind); in the vector forms that costs more than it saves.
  constexpr bool bylines = Lines;
  constexpr bool bykeys = Lines && std::is_same_v<Form, textmasks::wordform>;
  // Only the vector forms choose their loop by the counts.
  constexpr bool counted = Lines && !bykeys;
  unsigned misses = 0;
  unsigned untried = 0;
  auto byline = [&](const unsigned char* line) -> const unsigned char* {
    if (!bylines || misses >= mostmisses) return nullptr;
    const unsigned char* next = tallyline(text, line, out);
    misses = next != nullptr ? 0 : misses + 1;
    if constexpr (counted) counts.bylines += next != nullptr;
    return next;
  };
  for (;;) {
    if (const unsigned char* next = byline(p)) {
      p = next;
      continue;
    }
    keychunk c;
    const keyhit hit = findkey(text, p, entrykeys, c);
    if (!hit.found.iskey()) return {hit.at, spelled::nokey()};
    // The key's own line may have the form where the text before it had
    // not (behind a line of another kind).
    if (bykeys && hit.at - p >= static_cast<ptrdiff_t>(lineform::keyat)) {
      if (const unsigned char* next = byline(hit.at - lineform::keyat)) {
        p = next;
        continue;
      }
    }
    if (bylines && misses >= mostmisses && ++untried % 256 == 0) misses = 0;
    const unsigned char* q = hit.at + entrykeys.text(hit.found.index()).size();
    entrywords e;
    if (!readentry(text, q, c, e)) return {q, hit.found};
    int64_t count;
    if (!countword::valueof(e.count, count)) {
      p = e.countend;
      continue;
    }
    out.add({text.padded(e.tag), count, directionof(hit.found)});
    if constexpr (counted) ++counts.general;
    p = e.end;
  }
}

// tallyinplace() over a block, once for each form built (textmasks.h),
// every call inlined (gnu::flatten): the recording of an entry too, and,
// in the vector forms, compiled for their instructions, so that the whole
// loop is, the classifier with it. The vector forms have a loop by lines
// and one that goes the general way only: the lines' reads in their loop
// made it slower on logs of other lines, and the tally picks the loop by
// what the lines brought.
using tallyblock = stopped (*)(const unsigned char*, const unsigned char*, echotags::entrybatch&,
                               linecounts&);
[[gnu::flatten]] stopped tallyblockword(const unsigned char* first, const unsigned char* last,
                                        echotags::entrybatch& out, linecounts& counts) {
  return tallyinplace<textmasks::wordform, true>(blocktext<textmasks::wordform>(last), first, out,
                                                 counts);
}
#if defined(ORVANTIS_VECTORS)
template <bool Lines>
[[ORV_SSE2_TARGET, gnu::flatten]] stopped tallyblocksse2(const unsigned char* first,
                                                         const unsigned char* last,
                                                         echotags::entrybatch& out,
                                                         linecounts& counts) {
  return tallyinplace<textmasks::sse2form, Lines>(blocktext<textmasks::sse2form>(last), first, out,
                                                  counts);
}
template <bool Lines>
[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] stopped tallyblockavx2(const unsigned char* first,
                                                                      const unsigned char* last,
                                                                      echotags::entrybatch& out,
                                                                      linecounts& counts) {
  return tallyinplace<textmasks::avx2form, Lines>(blocktext<textmasks::avx2form>(last), first, out,
                                                  counts);
}
#endif

void tally(dosreader& log, echotags& table, textwidth width) {
  tallyblock bylines = tallyblockword;
  tallyblock general = tallyblockword;
  static_cast<void>(width);
#if defined(ORVANTIS_VECTORS)
  if (width != textwidth::word && textmasks::sse2::usable()) {
    bylines = tallyblocksse2<true>;
    general = tallyblocksse2<false>;
  }
  if (width == textwidth::widest && textmasks::avx2::usable()) {
    bylines = tallyblockavx2<true>;
    general = tallyblockavx2<false>;
  }
#endif
  // The loop by lines runs while most entries come in lines of Ezymail's
  // form; where fewer than half of a scan's entries do (of eight or more,
  // so that the short scans of the tests' small blocks switch too), the
  // general loop takes the next scans, and the lines are tried again after
  // them.
  constexpr size_t sample = 8;
  constexpr unsigned generalscans = 64;
  unsigned untried = 0;
  echotags::entrybatch batch(table);
  std::string word;
  while (!log.metend()) {
    spelled key = spelled::nokey();
    log.inplace([&](const unsigned char* first, const unsigned char* last) {
      linecounts counts;
      const bool trylines = untried == 0;
      const stopped s = (trylines ? bylines : general)(first, last, batch, counts);
      if (!trylines) {
        --untried;
      } else if (counts.bylines + counts.general >= sample && counts.bylines < counts.general) {
        untried = generalscans;
      }
      batch.flush();  // the entries point into the block
      key = s.key;
      return s.at;
    });
    if (!key.iskey()) {
      // The word the block could not tell about, read the plain way.
      if (!log.word(word, entrykeys.keep())) return;
      key = entrykeys.find(word);
      if (!key.iskey()) continue;
    }
    countword count;
    if (!log.eachword([&](const unsigned char* b, const unsigned char* e) { count.feed(b, e); }))
      return;
    if (count.ispacket()) continue;
    // An entry cut short by the end of the log is dropped whole.
    for (int i = 1; i < tagword; ++i) {
      if (!log.skipword()) return;
    }
    if (!log.word(word)) return;
    table.record(word, count.value(), directionof(key));
  }
}

}  // namespace

date windowstart(date today) {
  if (today.day >= 7) return {today.day - 6, today.mon, today.year};
  date first;
  if (today.mon <= 1) {
    first.mon = 12;
    first.year = today.year - 1;
  } else {
    first.mon = today.mon - 1;
    first.year = today.year;
  }
  first.day = today.day - 6 + monthlength(first.mon, first.year);
  return first;
}

window tallylog(dosreader& log, date today, echotags& table, textwidth width) {
  window w{windowstart(today), today};
  if (findstart(log, w.first)) tally(log, table, width);
  return w;
}

}  // namespace orv
