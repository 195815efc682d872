#include "logread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "keyscan.h"
#include "readermodel.h"
#include "tagtables.h"

namespace orv {
namespace {

using namespace std::literals;

TEST(Window, FirstDayIsSixDaysBack) {
  struct {
    date today, first;
  } cases[] = {
      {{15, 1, 1993}, {9, 1, 1993}},
      {{3, 1, 1993}, {28, 12, 1992}},
      {{2, 3, 1993}, {24, 2, 1993}},
      {{7, 3, 1993}, {1, 3, 1993}},
      {{6, 3, 1993}, {28, 2, 1993}},
      {{6, 5, 1993}, {30, 4, 1993}},
      {{1, 8, 1993}, {26, 7, 1993}},
      {{31, 12, 2026}, {25, 12, 2026}},
      // February of a Gregorian leap year has 29 days.
      {{2, 3, 1996}, {25, 2, 1996}},
      {{2, 3, 1900}, {24, 2, 1900}},
      {{2, 3, 2000}, {25, 2, 2000}},
      {{1, 3, 2024}, {24, 2, 2024}},
  };
  for (const auto& c : cases) {
    date got = windowstart(c.today);
    EXPECT_EQ(c.first, got) << c.today.day << "-" << c.today.mon << "-" << c.today.year << " gave "
                            << got.day << "-" << got.mon << "-" << got.year;
  }
  // The first six days of every month, in leap years and not, against the
  // standard library's calendar: each month's length is crossed backwards.
  namespace ch = std::chrono;
  for (int year : {1900, 1993, 1996, 2000, 2026}) {
    for (unsigned mon = 1; mon <= 12; ++mon) {
      for (unsigned day = 1; day <= 6; ++day) {
        const ch::year_month_day want{ch::sys_days{ch::year{year} / ch::month{mon} / ch::day{day}} -
                                      ch::days{6}};
        const date first{static_cast<unsigned>(want.day()), static_cast<unsigned>(want.month()),
                         static_cast<int>(want.year())};
        EXPECT_EQ(first, windowstart({day, mon, year})) << day << "-" << mon << "-" << year;
      }
    }
  }
}

// The tally of `log` for 18 January 1993 (window from 12-1-1993) as
// "TAG in/out=total;" per slot, with blocks of `block` bytes. Every width
// of the reads must give it, and so must the log with white space behind it,
// which changes no word but lets the entries be read in place (a short log
// is read the plain way only).
std::string tallyof(std::string_view log, date today = {18, 1, 1993},
                    size_t block = dosreader::blocksize) {
  const std::string padded = std::string(log) + std::string(2 * blocktext<>::ahead, ' ');
  std::string out[2][3];
  for (int pad = 0; pad < 2; ++pad) {
    for (textwidth width : {textwidth::widest, textwidth::narrow, textwidth::word}) {
      memsource src(pad == 0 ? log : std::string_view(padded));
      dosreader r(src, block);
      echotags t;
      window w = tallylog(r, today, t, width);
      EXPECT_EQ(windowstart(today), w.first);
      EXPECT_TRUE(r.metend()) << "the log is read to its end";
      out[pad][static_cast<int>(width)] = support::tallytext(t);
    }
  }
  for (int pad = 0; pad < 2; ++pad) {
    for (int width = 1; width < 3; ++width) {
      EXPECT_EQ(out[pad][0], out[pad][width])
          << "width " << width << (pad ? ", read in place" : "");
    }
  }
  EXPECT_EQ(out[0][0], out[1][0]) << "read in place, with white space behind";
  return out[0][0];
}

constexpr std::string_view kopen = "---------- 15 Jan 1993\r\n";

TEST(Tally, WindowStartSearch) {
  struct {
    std::string_view log;
    const char* expect;
  } cases[] = {
      // Entries before the opening header are not counted.
      {"Tossed 1 a b OLD\n---------- 15 Jan 1993\nTossed 12 msgs to FIDO.SYSOP\n",
       "FIDO.SYSOP 12/0=12;"},
      // On the window's first day opens; the day before does not.
      {"---------- 11 Jan 1993\nTossed 1 a b X\n---------- 12 Jan 1993\nTossed 2 a b Y\n",
       "Y 2/0=2;"},
      {"---------- 11 Jan 1993\nTossed 1 a b X\n", ""},
      {"---------- 30 Dec 1992\nTossed 1 a b X\n---------- 1 Feb 1993\nTossed 2 a b Y\n",
       "Y 2/0=2;"},
      {"---------- 1 Jan 1994 Tossed 3 a b Z", "Z 3/0=3;"},
      // Later headers are not looked at: everything after the opening one counts.
      {"---------- 13 Jan 1993\nTossed 1 a b X\n---------- 1 Jan 1980\nScanned 2 a b X\n",
       "X 1/2=3;"},
      // A two-digit year never opens the window.
      {"---------- 15 Jan 93\nTossed 1 a b X\n", ""},
      // Two blanks before the month: it reads " Ja", which is no month, and
      // before any header the month is 0.
      {"---------- 15  Jan 1993\nTossed 1 a b X\n", ""},
      // An unknown month keeps the previous header's month.
      {"---------- 20 Dec 1992\n---------- 15 Foo 1993\nTossed 1 a b X\n", "X 1/0=1;"},
      // Hyphens must be exactly ten, as a whole word.
      {"----------- 15 Jan 1993\nTossed 1 a b X\n", ""},
      {"x---------- 15 Jan 1993\nTossed 1 a b X\n", ""},
      // A log cut short before or inside a header tallies nothing.
      {"", ""},
      {"Tossed 1 a b X\n", ""},
      {"---------- 15 Jan", ""},
      {"---------- 15 Jan 1993", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, tallyof(c.log)) << c.log;
}

TEST(Tally, Entries) {
  struct {
    std::string_view body;
    const char* expect;
  } cases[] = {
      {"Scanned 12 msgs from FIDO.SYSOP\n", "FIDO.SYSOP 0/12=12;"},
      // "Packet" is no count: the entry ends there, and the word behind it
      // may be a key.
      {"Tossed Packet 5 a b X\n", ""},
      {"Tossed Packet Tossed 5 a b X\n", "X 5/0=5;"},
      {"Scanned Packet Tossed 6 a b X\n", "X 6/0=6;"},
      {"tossed 1 a b X\nSCANNED 1 a b Y\nTossedX 1 a b Z\n", ""},
      // An entry takes five words, across line ends if need be.
      {"Tossed 5 a b Scanned 3 a b X\n", "Scanned 5/0=5;"},
      {"Tossed\n5\r\na\nb\n\nX", "X 5/0=5;"},
      // The count: leading digits after an optional sign, else 0.
      {"Tossed many a b X\nTossed 7x a b X\nTossed +2 a b X\nTossed -3 a b X\n", "X 6/0=6;"},
      {"Tossed 40000 a b BIG\nTossed 1234 a b BIG\nTossed 007 a b BIG\n", "BIG 41241/0=41241;"},
      {"Tossed 18446744073709551615 a b W\n", "W -1/0=-1;"},
      // Counts are 64-bit: nothing wraps at 32 bits.
      {"Tossed 4294967297 a b W32\n", "W32 4294967297/0=4294967297;"},
      {"Scanned 2147483648 a b W31\n", "W31 0/2147483648=2147483648;"},
      // A minus sign counts.
      {"Tossed -3 a b NEG\n", "NEG -3/0=-3;"},
      {"Scanned -12 a b NEG\n", "NEG 0/-12=-12;"},
      // A CR is dropped: between word bytes it joins them, beside white
      // space it is none.
      {"Tossed 4 a b TAG\rTAIL\n", "TAGTAIL 4/0=4;"},
      {"Tossed 4 a b TAG\r\rTAIL\n", "TAGTAIL 4/0=4;"},
      {"Tossed 2\r3 a b JOINED\n", "JOINED 23/0=23;"},
      {"Tossed 1 a\rb c X\n", "X 1/0=1;"},
      {"Tossed 1 a b\r\rX Y\n", "Y 1/0=1;"},
      {"Tossed 1 a \r b X\r\n", "X 1/0=1;"},
      {"Tossed 1\r a b X\n", "X 1/0=1;"},
      {"Tossed 1 a b FIDO\nScanned 2 a b fido\nTossed 3 a b FIDO\n", "FIDO 4/0=4;fido 0/2=2;"},
      // An entry cut short by the end of the log is dropped.
      {"Tossed 1 a b X\nTossed 5 a b", "X 1/0=1;"},
      {"Tossed 1 a b X\nScanned", "X 1/0=1;"},
      {"Tossed 1 a b X", "X 1/0=1;"},
      {"Tossed 1 a b X\x1AScanned 9 a b Y\n", "X 1/0=1;"},
  };
  for (const auto& c : cases) {
    std::string log = std::string(kopen) + std::string(c.body);
    EXPECT_EQ(std::string(c.expect), tallyof(log)) << c.body;
  }
}

TEST(Tally, TagWithNulByteIsKeptWhole) {
  std::string log = std::string(kopen) + "Tossed 1 a b T\xC4G"s + '\0' + "X\n";
  EXPECT_EQ("T\xC4G"s + '\0' + "X 1/0=1;", tallyof(log));
}

// Every key of the program's table across a block seam, at every offset
// and block size: as a word of its own it counts its entry, in its
// direction; as the start of a longer word (which the plain reads must
// tell from the key by the bytes they keep) it counts nothing.
TEST(Tally, EveryKeyCountsTheSameAcrossBlockSeams) {
  for (const entrykind& kind : entrykinds) {
    const std::string key(kind.key);
    std::string counted = "X";
    for (size_t d = 0; d < directions; ++d) {
      counted += d == 0 ? ' ' : '/';
      counted += d == static_cast<size_t>(kind.dir) ? '5' : '0';
    }
    counted += "=5;";
    for (const bool longer : {false, true}) {
      const std::string word = longer ? key + std::string(200, 'X') : key;
      for (size_t block : {size_t{4}, size_t{97}, dosreader::blocksize}) {
        for (size_t before = 1; before <= key.size() + 3; ++before) {
          // The word starts `before` bytes before the first seam behind
          // the header.
          const size_t seam = (kopen.size() + before + block) / block * block;
          std::string log(kopen);
          log += std::string(seam - before - log.size(), ' ') + word + " 5 a b X\r\n";
          ASSERT_EQ(seam - before, log.find(word, kopen.size()));
          EXPECT_EQ(longer ? "" : counted, tallyof(log, {18, 1, 1993}, block))
              << key << (longer ? " + 200 X" : "") << " starting " << before
              << " bytes before a seam, blocks of " << block;
        }
      }
    }
  }
}

// A CR at the last byte of the chunk classified behind the key, with a
// word byte behind it in the next chunk: the CR joins the tag to it. The
// masks cannot see the byte behind the chunk and must take it for a word
// byte; tags short and long.
TEST(Tally, CrAtTheEndOfTheTagsChunkJoinsTheByteBehindIt) {
  for (size_t taglen : {1, 8, 16, 17, 40, 56}) {
    // From the white space behind the key: " 5 ", a word, " b ", the tag,
    // the CR at byte 63, then "X".
    const std::string filler(57 - taglen, 'a');
    const std::string tag(taglen, 'T');
    const std::string entry = "Tossed 5 " + filler + " b " + tag + "\rX \r\n";
    ASSERT_EQ(6 + 63, entry.find('\r'));
    for (const std::string& before : {std::string(""), std::string("  "), std::string(70, ' ')}) {
      const std::string log = std::string(kopen) + before + entry + std::string(200, ' ');
      EXPECT_EQ(tag + "X 5/0=5;", tallyof(log))
          << taglen << " bytes, " << before.size() << " before";
    }
  }
}

// Enough tags for the index to outgrow the caches midway, so that the
// entries read in place are recorded both ways: their slots and counts are
// those of a plain tally of the same entries.
TEST(Tally, ManyTagsKeepFirstMetOrderAndCounts) {
  std::mt19937 rng(11);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int i = 0; i < 30000; ++i) {
    // Lengths 1 to 24, so short, two-word and long keys all occur.
    std::string n = "T" + std::to_string(i);
    n.resize(1 + rng() % 24, 'x');
    if (seen.insert(n).second) names.push_back(n);
  }
  std::string log(kopen);
  std::vector<std::string> order;
  std::map<std::string, std::array<int64_t, 2>> counts;
  for (int e = 0; e < 200000; ++e) {
    // New tags keep coming for a while, among repeats of those met.
    const size_t met = std::min(names.size(), static_cast<size_t>(e) / 4 + 1);
    const std::string& tag = names[rng() % met];
    const int dir = static_cast<int>(rng() % 2);
    const int64_t n = rng() % 1000;
    log += "  14-Jan 00:00:00  "s + (dir == 0 ? "Tossed " : "Scanned ") + std::to_string(n) +
           " messages to " + tag + "\r\n";
    if (counts.find(tag) == counts.end()) order.push_back(tag);
    counts[tag][dir] += n;
  }
  std::string expect;
  for (const std::string& tag : order) {
    const auto& c = counts[tag];
    expect += tag + " " + std::to_string(c[0]) + "/" + std::to_string(c[1]) + "=" +
              std::to_string(c[0] + c[1]) + ";";
  }
  EXPECT_EQ(expect, tallyof(log));
}

// Random logs made of entries and their pieces, with CRs, NULs, long
// words and the end of a block anywhere: the tally with entries read in
// place gives what a plain tally over the model of the reading rules gives.
TEST(Tally, AgreesWithAPlainTallyOfTheModel) {
  static const char* pieces[] = {
      "---------- 15 Jan 1993\r\n", "---------- 1 Jan 1993\r\n", "  14-Jan 00:58:47  ", "Tossed ",
      "Scanned ", "Tossed 3 messages to FIDO.SYSOP\r\n", "Scanned 12 messages from WN_CHAT\r\n",
      "Tossed Packet 0000ABCD.PKT\r\n", "Tos\rsed 1 a b CR\r\n", "Tossed 2\r3 a b JOINED\r\n",
      "Tossed 4 a b TAG\rTAIL\r\n", "Tossed 5 a b A_TAG_OF_MORE_THAN_SIXTEEN_BYTES\n",
      "Tossed 18446744073709551617 a b HUGE\n", "Tossed -7 a b NEG\n", "x\rTossed 6 a b AFTERCR\n",
      "\r\r\n", "\0\0\0\0", "\t\v\f ", "12", "a ", "\xE9\xFF ", " \r",
      // Ezymail's entry lines, read by their form
      // behind a tag, and lines a byte off it.
      "\r\n  00:58:04 Tossed 46 messages into NET.NEWS202\r\n",
      "\r\n  23:59:59 Scanned 7 messages from WN_CHAT\r\n",
      "\r\n  00:58:04 Tossed 46 messages into \r\n", "\r\n  00:5x:04 Tossed 1 messages into X\r\n",
      "\r\n  00:58:04 Tossed 1x messages into X\r\n", "\r\n  00:58:04 Tossed 2 messages onto Y\r\n",
      "\r\n  00:58:04 Tossed 3 messages into Z\r",
      "\r\n  00:58:04 Tossed 4 messages into Z\x01\r\n",
      "\r\n  00:58:04 Tossed 99999999999999999999999 messages into W\r\n",
      "\r\n  00:58:04 Tossed Packet 19AE7BDE.PKT\r\n",
      "\r\n  00:58:04 Tossedx 5 messages into X\r\n",
      "\r\n  00:58:04 Tossed 1 message into ONE\r\n",
      "\r\n  00:58:04 Scanned 1 message from ONE\r\n",
      "\r\n  00:58:04 Scanned 2 messagesinto Q\r\n",
      ("\r\n  00:58:04 Tossed 8 messages into A_TAG_THAT_RUNS_TOO_LONG_FOR_THE_LINE_FORM_OF_THE_"
       "READER_TO_TAKE_IT_WHOLE_AT_ONCE_SO_IT_GOES_THE_GENERAL_WAY\r\n")};
  std::mt19937 rng(20261221);
  for (int round = 0; round < 3000; ++round) {
    std::string log;
    const size_t n = rng() % 80;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = rng() % std::size(pieces);
      log += i == 16 && rng() % 8 == 0 ? std::string(100 + rng() % 400, '\0') : pieces[i];
    }
    const size_t block = round % 3 == 0 ? dosreader::blocksize : 80 + rng() % 400;
    const size_t chunk = round % 2 == 0 ? SIZE_MAX : 1 + rng() % 97;
    memsource src(log, chunk);
    dosreader r(src, block);
    echotags got;
    // Every width of the reads, with whole and chunked source reads each.
    const textwidth width = static_cast<textwidth>(round / 2 % 3);
    tallylog(r, {18, 1, 1993}, got, width);
    model::plainreader m(log);
    echotags want;
    model::plaintally(m, {18, 1, 1993}, want);
    ASSERT_EQ(want.numoftags(), got.numoftags())
        << test::visible(log) << " block " << block << " width " << static_cast<int>(width);
    for (size_t x = 1; x <= want.numoftags(); ++x) {
      ASSERT_EQ(want.tag(x), got.tag(x)) << test::visible(log) << " block " << block;
      ASSERT_EQ(want.status(x), got.status(x)) << test::visible(log) << " block " << block;
    }
  }
}

}  // namespace
}  // namespace orv
