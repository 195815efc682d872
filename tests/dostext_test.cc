#include "dostext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace orv {
namespace {

using namespace std::literals;

// Shows bytes with the invisible ones escaped.
std::string visible(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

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
      case 'w': ok = r.word(word); break;
      case 'k': ok = r.word(word, arg); break;
      case 's': ok = r.skipword(); break;
      case 'n': ok = r.number(num); break;
      case 'c': ok = r.chars(arg, word); break;
      case 'b': r.skipblank(); break;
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
    {"abc\x1A" "def", "w w", "w=abc$ w!abc$"},
    {"\x1A" "abc", "w", "w!old$"},
    {"ab\x1A", "c2 c1", "c=ab c!ab$"},
    // Bytes 0x80-0xFF and NUL are word bytes.
    {"\x80\xFF" "e \x00z"sv, "w w", "w=\\x80\\xFFe w=\\x00z$"},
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

TEST(DosReader, LongWordIsKeptWhole) {
  std::string big(3 * dosreader::blocksize + 17, 'x');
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

TEST(DosWriter, WritesCrLfLineEnds) {
  std::string s;
  doswriter w(&s);
  w.put("a\nb\n\n");
  w.put(int64_t{-42});
  w.blanks(40);
  w.put("x\n");
  EXPECT_EQ("a\r\nb\r\n\r\n-42" + std::string(40, ' ') + "x\r\n", s);
}

TEST(DosWriter, FailedWriteIsSticky) {
  std::FILE* f = std::fopen("/dev/full", "wb");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  doswriter w(f);
  w.put(std::string(100000, 'x'));
  EXPECT_FALSE(w.flush());
  w.put("y");
  EXPECT_FALSE(w.ok());
  std::fclose(f);
}

}  // namespace
}  // namespace orv
