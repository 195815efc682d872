#include "dostext.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "readermodel.h"

namespace orv {
namespace {

using namespace std::literals;
using test::visible;

// Runs a script of reads over `input` and describes each result:
//   w word, kN word keeping N bytes, s skip a word, n number, cN N chars,
//   b skip white space. "x=value" for a read, "x!" for a failed one,
//   followed by the destination's (kept) value; "$" once the end is met.
std::string trace(std::string_view input, const std::string& script, size_t block,
                  size_t chunk = SIZE_MAX) {
  memsource src(input, chunk);
  dosreader r(src, block);
  std::string word = "old";
  int64_t num = 99;
  std::string out;
  std::istringstream ops(script);
  std::string op;
  while (ops >> op) {
    if (!out.empty()) out += ' ';
    bool ok = true;
    char kind = op[0];
    size_t arg = op.size() > 1 ? std::stoul(op.substr(1)) : 0;
    switch (kind) {
      case 'w':
        ok = r.word(word);
        break;
      case 'k':
        ok = r.word(word, arg);
        break;
      case 's':
        ok = r.skipword();
        break;
      case 'n':
        ok = r.number(num);
        break;
      case 'c':
        ok = r.chars(arg, word);
        break;
      case 'b':
        r.skipblank();
        break;
    }
    out += kind;
    out += ok ? "=" : "!";
    if (kind == 'n') out += std::to_string(num);
    if (kind == 'w' || kind == 'k' || kind == 'c') out += visible(word);
    if (r.metend()) out += '$';
  }
  return out;
}

struct readcase {
  std::string_view input;
  const char* script;
  const char* expect;
};

const readcase kcases[] = {
    // Words, and when the end of the file is met.
    {"abc def", "w w w", "w=abc w=def$ w!def$"},
    {"abc def\n", "w w w", "w=abc w=def w!def$"},
    {"", "w", "w!old$"},
    {"   \n\t ", "w", "w!old$"},
    {"\t\v\f x", "w", "w=x$"},
    {"abcdef gh", "k3 w", "k=abc w=gh$"},
    {"Tossed 5", "s n", "s= n=5$"},
    // CR is dropped wherever it stands; Ctrl-Z ends the file.
    {"a\r\nb", "w w", "w=a w=b$"},
    {"ab\rcd\r", "w w", "w=abcd$ w!abcd$"},
    {"a\r\r\r", "w b", "w=a$ b=$"},
    {"abc\x1A"
     "def",
     "w w", "w=abc$ w!abc$"},
    {"\x1A"
     "abc",
     "w", "w!old$"},
    {"ab\x1A", "c2 c1", "c=ab c!ab$"},
    // Bytes 0x80-0xFF and NUL are word bytes.
    {"\x80\xFF"
     "e \x00z"sv,
     "w w", "w=\\x80\\xFFe w=\\x00z$"},
    // Numbers: sign, digits, the byte that stopped the read stays unread.
    {"  12x", "n c1", "n=12 c=x"},
    {"x", "n c1", "n!99 c=x"},
    {"-7 ", "n", "n=-7"},
    {"+8", "n", "n=8$"},
    {"-x", "n c1", "n!99 c=x"},
    {"-", "n", "n!99$"},
    {"", "n", "n!99$"},
    {"18446744073709551617", "n", "n=1$"},
    {"9223372036854775808 ", "n", "n=-9223372036854775808"},
    {"1\r2", "n", "n=12$"},
    // Exact characters: white space and line ends as they come.
    {"a\r\nb", "c3", "c=a\\x0Ab"},
    {"abc", "c3 c1", "c=abc c!abc$"},
    {"ab", "c3", "c!old$"},
    {" 15 Jan 1993", "n c1 c3 c1 n", "n=15 c=  c=Jan c=  n=1993$"},
    {"15  Jan 1993", "n c1 c3 c1 n", "n=15 c=  c= Ja c=n n=1993$"},
};

TEST(DosReader, ReadsFollowTheTextRules) {
  for (const auto& c : kcases) {
    EXPECT_EQ(c.expect, trace(c.input, c.script, dosreader::blocksize))
        << "input \"" << visible(c.input) << "\" script " << c.script;
  }
}

// Blocks of any size, and sources that deliver a few bytes at a time, put
// block seams inside words, numbers, CR LF pairs and before a Ctrl-Z: none
// of them may change a result.
TEST(DosReader, BlockSeamsChangeNothing) {
  for (const auto& c : kcases) {
    std::string want = trace(c.input, c.script, dosreader::blocksize);
    for (size_t block : {1, 2, 3, 5}) {
      EXPECT_EQ(want, trace(c.input, c.script, block))
          << "block " << block << " input \"" << visible(c.input) << "\"";
    }
    for (size_t chunk : {1, 2, 3}) {
      EXPECT_EQ(want, trace(c.input, c.script, 4, chunk))
          << "chunk " << chunk << " input \"" << visible(c.input) << "\"";
    }
  }
}

// Long words cross blocks whole, whatever their bytes; NULs, which the
// fast steps once took one by one, included.
TEST(DosReader, LongWordIsKeptWhole) {
  for (char fill : {'x', '\0', '\x80'}) {
    std::string big(3 * dosreader::blocksize + 17, fill);
    big[dosreader::blocksize] = '\r';  // dropped, so it joins the halves
    std::string text = "a " + big + " b";
    memsource src(text);
    dosreader r(src);
    std::string w;
    ASSERT_TRUE(r.word(w));
    ASSERT_TRUE(r.word(w));
    EXPECT_EQ(big.size() - 1, w.size());
    EXPECT_EQ(std::string::npos, w.find('\r'));
    ASSERT_TRUE(r.word(w));
    EXPECT_EQ("b", w);
  }
}

// Random text made of the pieces logs are made of, with CRs, Ctrl-Z and
// high bytes thrown in.
std::string randomtext(std::mt19937& rng) {
  static const char* pieces[] = {"Tossed",
                                 "Scanned",
                                 "----------",
                                 "Tos\rsed",
                                 "Packet",
                                 "T",
                                 "S",
                                 "-",
                                 "12",
                                 "-5",
                                 "+",
                                 "a",
                                 "bc",
                                 " ",
                                 "\n",
                                 "\r\n",
                                 "\r",
                                 "\t",
                                 "\xE9",
                                 "  ",
                                 "\r\r\n",
                                 "15 Jan 1993",
                                 "x\rTossed",
                                 "  Tossed 5 messages to AREA1\r\n",
                                 "  Scanned 12 messages from B.C\r\n",
                                 " messages to ",
                                 "-----",
                                 "\r-----",
                                 "------------",
                                 "0123456789abcdef",
                                 "abc",
                                 "\0\0\0"};
  std::string s;
  size_t n = rng() % 60;
  for (size_t k = 0; k < n; ++k) s += pieces[rng() % std::size(pieces)];
  if (rng() % 10 == 0) s.insert(rng() % (s.size() + 1), 1, '\x1A');
  return s;
}

// Random reads over random text: the reader, with the whole text in a
// block, with tiny blocks (seams everywhere) or with blocks that hold some
// words whole for the in-place search, gives what the plain model gives.
TEST(DosReader, AgreesWithThePlainModel) {
  std::mt19937 rng(20261220);
  for (int round = 0; round < 8000; ++round) {
    const std::string text = randomtext(rng);
    const size_t block = round % 4 == 0   ? dosreader::blocksize
                         : round % 4 == 1 ? 80 + rng() % 320
                                          : 1 + rng() % 48;
    const size_t chunk = round % 3 == 0 ? SIZE_MAX : 1 + rng() % 9;
    std::string ops(rng() % 26, '\0');
    for (char& op : ops) op = static_cast<char>(rng());
    memsource src(text, chunk);
    dosreader r(src, block);
    // The header search with and without its look ahead, in every build.
    model::realreader real(r, round / 4 % 2 == 0);
    model::plainreader plain(text);
    ASSERT_EQ(model::runops(plain, ops), model::runops(real, ops))
        << "text \"" << visible(text) << "\" block " << block << " chunk " << chunk;
  }
}

// Lines: up to each line feed, CRs dropped wherever they stand, a last line
// without its line feed, nothing behind a Ctrl-Z; at every block seam.
// A view without data (the empty input of a fuzzer) reads as an empty file;
// the sanitizer build sees that no null pointer reaches memcpy.
TEST(DosReader, ViewWithoutDataIsAnEmptyFile) {
  memsource src{std::string_view{}};
  dosreader r(src);
  std::string line = "kept";
  EXPECT_FALSE(r.line(line));
  EXPECT_EQ("kept", line);
  EXPECT_TRUE(r.metend());
}

TEST(DosReader, Lines) {
  struct {
    std::string input;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\n\nfour\r\n", {"one", "two", "", "four"}},
      {"a\rb\r\r\nc", {"ab", "c"}},
      // CRs after the last line feed are no line: no byte is left once
      // they are dropped.
      {"\r\n\r", {""}},
      {"a\n\r\r", {"a"}},
      {"\r", {}},
      {"x \t\v\f\n y\x1a\nnever read", {"x \t\v\f", " y"}},
      {"\0\x80\xff\n"s, {"\0\x80\xff"s}},
  };
  for (const auto& c : cases) {
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
      memsource src(c.input, 2);
      dosreader r(src, block);
      std::vector<std::string> got;
      std::string line = "kept";
      while (r.line(line)) got.push_back(line);
      EXPECT_EQ(c.want, got) << visible(c.input) << " block " << block;
      EXPECT_TRUE(r.metend());
      EXPECT_EQ(c.want.empty() ? "kept" : c.want.back(), line) << "a failed read keeps it";
    }
  }
}

// The text helpers: ASCII letters fold, nothing else does; UTF-8 is
// checked by its rules, not by the look of the bytes.
TEST(TextHelpers, CaseFoldsAsciiLettersOnly) {
  struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"Inbound", "INBOUND", true},
      {"messages.ezy", "MESSAGES.EZY", true},
      {"", "", true},
      {"AREA", "AREAS", false},
      {"@[`{", "@[`{", true},
      {"@", "`", false},  // the neighbours of the letters
      {"[", "{", false},
      {"\xE9", "\xC9", false},  // no code page folds
  };
  for (const auto& c : cases) EXPECT_EQ(c.same, sameignoringcase(c.a, c.b)) << c.a << " " << c.b;
  for (int c = 0; c < 256; ++c) {
    const bool lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(lower ? c - 32 : c, upperascii(static_cast<unsigned char>(c))) << c;
  }
}

TEST(TextHelpers, Utf8) {
  struct {
    std::string_view s;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"Gr\xC3\xBC\xC3\x9F", true},             // two-byte sequences
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true},  // three and four bytes
      {"\xF4\x8F\xBF\xBF", true},               // U+10FFFF
      {"\xED\x9F\xBF", true},                   // U+D7FF, below the surrogates
      {"\x80", false},                          // a stray continuation byte
      {"\xC3", false},                          // truncated
      {"\xE2\x82", false},                      // truncated
      {"\xC0\xAF", false},                      // overlong
      {"\xC1\xBF", false},                      // overlong
      {"\xE0\x9F\xBF", false},                  // overlong
      {"\xF0\x8F\xBF\xBF", false},              // overlong
      {"\xED\xA0\x80", false},                  // a surrogate
      {"\xF4\x90\x80\x80", false},              // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xC3\x28", false},  // a lead byte without its continuation
      {"caf\x82", false},   // a DOS code page's bytes
  };
  for (const auto& c : cases) EXPECT_EQ(c.valid, isutf8(c.s)) << testing::PrintToString(c.s);
}

}  // namespace
}  // namespace orv
