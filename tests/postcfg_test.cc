// ORVPOST.CFG: the settings it gives and every way it can be wrong.
#include "postcfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boardfiles.h"
#include "fixtures.h"

namespace orv {
namespace {

using test::dos;

// The group letters that parse lets an Area line use. grp and grpname are filled in step, so one
// index serves both. The lower-case q is there because letters are told apart by case: q is
// accepted as given, while w is refused although W is listed.
netlist networks() {
  netlist n;
  // Only the first entry spells out std::pair; the type of the list is deduced from it, and the
  // braced entries after it are converted to that type.
  for (auto [letter, name] : {std::pair{'W', "Worldnet"}, {'F', "Fidonet"}, {'q', "Quiet"}}) {
    n.grp.push_back(static_cast<unsigned char>(letter));
    n.grpname.push_back(name);
  }
  return n;
}

// Runs the parser on a text in memory, with the networks above and "Sample Board" as the board
// name, which becomes the origin when the text gives none. The result is nullopt on success,
// otherwise the message and status. Tests vary chunk to show that the result does not depend on
// how the text is cut up on its way to the reader.
outcome parse(const std::string& text, postsettings& out, size_t chunk = SIZE_MAX) {
  memsource src(text, chunk);
  dosreader in(src, 7);
  return parsepostcfg(in, networks(), "Sample Board", out);
}

// Every setting, one a line in the order of the keyword table, as the tests
// compare them: a new keyword's setting is compared with the rest.
std::string printed(const postsettings& s) {
  std::string out;
  // The output follows the order of the keyword table and not that of the file, so moving a
  // keyword in the table changes the strings the tests expect.
  for (const postkeyword& k : postkeywords) {
    // A keyword with a single text value carries a pointer to its member of postsettings. Area and
    // Address have none and need their own handling. An empty value still prints its keyword and a
    // blank, as in "Password ".
    if (k.field != nullptr) {
      out += std::string(k.name) + " " + s.*k.field + "\n";
    } else if (k.name == "Area") {
      // Areas keep the order of their lines in the file. The address printed is the one the area
      // ended up with, be it its own or that of the Address line.
      for (const postarea& a : s.areas) {
        out += std::string("Area ") + static_cast<char>(a.letter) + " " + a.tag + " " +
               addrtext(a.addr) + "\n";
      }
    }
    // Address goes into the areas.
  }
  return out;
}

// The three lines given here are enough for posting. The Area line names no address and takes
// 2:250/1 from the Address line, and Origin falls back to the board name that parse passes.
TEST(PostSettings, Defaults) {
  postsettings s;
  ASSERT_EQ(std::nullopt, parse("Inbound /bbs/in\nAddress 2:250/1\nArea W WN.STATS\n", s));
  EXPECT_EQ(
      "Inbound /bbs/in\n"
      "Area W WN.STATS 2:250/1\n"
      "From ORVANTIS\nTo All\nSubject Weekly echomail statistics\n"
      "Origin Sample Board\nPassword \n",
      printed(s));
}

TEST(PostSettings, EverySetting) {
  // Keywords in any case, blanks and tabs around, comments, empty lines,
  // CR LF and LF line ends, an unended last line, and a Ctrl-Z end; with
  // and without the byte-order mark that Notepad puts before UTF-8 text.
  const std::string text = dos("; ORVANTIS posting\n"
                               "\n"
                               "   ; indented comment\n"
                               "INBOUND   C:\\EZY\\INBOUND  \n"
                               "address\t1:2/3.0\n"
                               "Area W  wn.stats\n"
                               " aReA F FIDO.STATS 2:250/1   \t\n"
                               "From  Statistics  Robot \n"
                               "To Everybody\n"
                               "Subject This week's echomail\n"
                               "Origin  Quillhouse BBS, Somewhere \n"
                               "Password Secret\n"
                               "Area q QUIET.STATS\n") +
                           "\x1a"
                           "Area X junk behind the end";
  // What the parser changes and what it keeps: the point 0 of 1:2/3.0 is dropped, blanks around a
  // value go, but the two blanks inside "Statistics  Robot" stay, and so does the lower case of
  // wn.stats. The Area line behind the Ctrl-Z would be an error if it were read, so success shows
  // that reading stops there.
  const std::string want =
      "Inbound C:\\EZY\\INBOUND\n"
      "Area W wn.stats 1:2/3\n"
      "Area F FIDO.STATS 2:250/1\n"
      "Area q QUIET.STATS 1:2/3\n"
      "From Statistics  Robot\nTo Everybody\n"
      "Subject This week's echomail\n"
      "Origin Quillhouse BBS, Somewhere\nPassword Secret\n";
  // The third form has blanks between the mark and the first line, which must still be taken as a
  // comment.
  for (const std::string& t : {text, "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF  " + text}) {
    // Small chunks make marks, line ends and keywords straddle two reads: at a size of 1, the
    // three bytes of the byte-order mark come one at a time.
    for (size_t chunk : {SIZE_MAX, size_t{1}, size_t{5}}) {
      // A new object for each pass, so that no value left by the pass before can make the
      // comparison succeed.
      postsettings s;
      ASSERT_EQ(std::nullopt, parse(t, s, chunk)) << chunk;
      EXPECT_EQ(want, printed(s)) << chunk;
    }
  }
  // Only at the very start is it a byte-order mark.
  postsettings s;
  // Here the three bytes count as part of the keyword, so To is not recognised and the message
  // quotes them along with it.
  const outcome o = parse("Inbound in\n\xEF\xBB\xBFTo x\n", s);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ("Error in ORVPOST.CFG line 2: unknown keyword \"\xEF\xBB\xBFTo\"!\n", o->text);
}

// A board name comes from outside the file, so its control bytes are turned into blanks, one for
// one, and the last blank stays. The same bytes in an Origin line are refused instead, as
// EveryError shows. The parser is called directly because parse has a fixed board name.
TEST(PostSettings, BoardNameAsOriginLosesControlBytes) {
  memsource src("Inbound in\n");
  dosreader in(src);
  postsettings s;
  ASSERT_EQ(std::nullopt, parsepostcfg(in, networks(), "Two\nLines\x01", s));
  EXPECT_EQ("Two Lines ", s.origin);
}

TEST(PostSettings, AreasWithOwnAddressesNeedNoAddress) {
  postsettings s;
  ASSERT_EQ(std::nullopt, parse("Inbound in\nArea W A 1:1/1\nArea F B 2:2/2\n", s));
  EXPECT_EQ((ftnaddr{1, 1, 1}), s.areas[0].addr);
  EXPECT_EQ((ftnaddr{2, 2, 2}), s.areas[1].addr);
  // No Area at all posts nothing, and needs no address.
  ASSERT_EQ(std::nullopt, parse("Inbound in\n", s));
  // The settings still held the two areas of the first parse, so this also shows that a successful
  // parse replaces old areas and does not add to them.
  EXPECT_TRUE(s.areas.empty());
}

// Each value here is exactly as long as allowed; EveryError has the matching cases one byte
// longer. Change a limit and both tests need the new number.
TEST(PostSettings, LongestValues) {
  const std::string name(35, 'N');
  const std::string subject(60, 'S');
  // " * Origin: " + origin + " (2:250/1)" is 79 bytes.
  const std::string origin(79 - 11 - 10, 'O');
  postsettings s;
  ASSERT_EQ(std::nullopt, parse("Inbound in\nAddress 2:250/1\nArea W " + std::string(75, 'T') +
                                    "\nFrom " + name + "\nTo " + name + "\nSubject " + subject +
                                    "\nOrigin " + origin + "\nPassword 12345678\n",
                                s));
  // 11 bytes before the origin, 58 of origin and 10 of address make 79. The address is the area's,
  // since that is what the line will show: with 12345:123/45 the same origin gives 11 + 58 + 15 =
  // 84 and is refused.
  EXPECT_EQ(79u, originline(s.origin, s.areas[0].addr).size());
}

TEST(PostSettings, EveryError) {
  const std::string ok = "Inbound in\nAddress 2:250/1\n";
  const std::string e = "Error in ORVPOST.CFG line ";
  // Some cases also fix which check comes first: a tag of + and 75 letters is 76 bytes long and is
  // reported as too long, not for its +. An origin line that is too long is reported at the Origin
  // line, even when it is a later Area line whose address makes it so.
  struct {
    std::string text;
    // Known keywords appear in the table's spelling, unknown ones as typed. Long quotes stop at
    // 100 bytes but give the full length: of the address "2:250/" with 1048576 digits, the 6 bytes
    // and 94 digits are shown, and the length is 1048582.
    std::string message;
  } cases[] = {
      {ok + "Outbound out\n", e + "3: unknown keyword \"Outbound\"!\n"},
      {ok + "Area W X\nAreas F Y\n", e + "4: unknown keyword \"Areas\"!\n"},
      {ok + "inbound other\n", e + "3: Inbound is given twice (first in line 1)!\n"},
      {ok + "ADDRESS 1:1/1\n", e + "3: Address is given twice (first in line 2)!\n"},
      {ok + "From a\nFrom b\n", e + "4: From is given twice (first in line 3)!\n"},
      {ok + "To a\nTo b\n", e + "4: To is given twice (first in line 3)!\n"},
      {ok + "Subject a\nsubject b\n", e + "4: Subject is given twice (first in line 3)!\n"},
      {ok + "Origin a\nOrigin b\n", e + "4: Origin is given twice (first in line 3)!\n"},
      {ok + "Password a\nPassword b\n", e + "4: Password is given twice (first in line 3)!\n"},
      {"Inbound\nAddress 2:250/1\n", e + "1: Inbound has no value!\n"},
      {ok + "From \t \n", e + "3: From has no value!\n"},
      {ok + "Area\n", e + "3: Area has no value!\n"},
      {"Address 2:250/1\nArea W X\n", "Error in ORVPOST.CFG: no Inbound line!\n"},
      {"Inbound in\nArea W X 1:1/1\nArea F Y\n",
       "Error in ORVPOST.CFG: no Address line, and the Area line 3 gives no address!\n"},
      {"Inbound in\nAddress 2:250/1.1\n",
       e + "2: \"2:250/1.1\" is no node address (zone:net/node)!\n"},
      {"Inbound in\nAddress 2:250/1@fidonet\n",
       e + "2: \"2:250/1@fidonet\" is no node address (zone:net/node)!\n"},
      {"Inbound in\nAddress 0:250/1\n", e + "2: \"0:250/1\" is no node address (zone:net/node)!\n"},
      {"Inbound in\nAddress 2:250/1 2:250/2\n",
       e + "2: \"2:250/1 2:250/2\" is no node address (zone:net/node)!\n"},
      {ok + "Area W X 2:250\n", e + "3: \"2:250\" is no node address (zone:net/node)!\n"},
      {ok + "Area W\n", e + "3: Area takes a group letter, an echo tag and maybe an address!\n"},
      {ok + "Area W X 1:1/1 more\n",
       e + "3: Area takes a group letter, an echo tag and maybe an address!\n"},
      {ok + "Area WN X\n", e + "3: \"WN\" is no group letter!\n"},
      {ok + "Area Z X\n", e + "3: ORVANTIS.CFG lists no network of letter Z!\n"},
      {ok + "Area w X\n", e + "3: ORVANTIS.CFG lists no network of letter w!\n"},
      {ok + "Area W X\nArea W Y\n", e + "4: the letter W is given twice (first in line 3)!\n"},
      {ok + "Area W +X\n", e + "3: the echo tag +X starts with +!\n"},
      {ok + "Area W -X\n", e + "3: the echo tag -X starts with -!\n"},
      {ok + "Area W A\x01"
            "B\n",
       e + "3: the echo tag holds a control byte!\n"},
      {ok + "Area W A\x7F\n", e + "3: the echo tag holds a control byte!\n"},
      {ok + "From " + std::string(36, 'N') + "\n", e + "3: From is over 35 bytes!\n"},
      {ok + "To " + std::string(36, 'N') + "\n", e + "3: To is over 35 bytes!\n"},
      {ok + "Subject " + std::string(61, 'S') + "\n", e + "3: Subject is over 60 bytes!\n"},
      {ok + "Password 123456789\n", e + "3: Password is over 8 bytes!\n"},
      {ok + std::string("From A\0B\n", 9), e + "3: From holds a control byte!\n"},
      {ok + "Subject A\tB\n", e + "3: Subject holds a control byte!\n"},
      {ok + "Origin A\x1b[1mB\n", e + "3: Origin holds a control byte!\n"},
      {ok + "Origin " + std::string(59, 'O') + "\nArea W X\n",
       e + "3: the origin line \" * Origin: " + std::string(59, 'O') +
           " (2:250/1)\" is over 79 bytes!\n"},
      // Net 0xFFFF in a packet header would make the board a point.
      {"Inbound in\nAddress 2:65535/1\n",
       e + "2: \"2:65535/1\" is no node address (zone:net/node)!\n"},
      {ok + "Area W " + std::string(76, 'T') + "\n", e + "3: the echo tag is over 75 bytes!\n"},
      {ok + "Area W +" + std::string(75, 'T') + "\n", e + "3: the echo tag is over 75 bytes!\n"},
      // A value of a megabyte is quoted by its first 100 bytes.
      {ok + std::string(1 << 20, 'K') + " x\n",
       e + "3: unknown keyword \"" + std::string(100, 'K') + "\" (cut, 1048576 bytes)!\n"},
      {"Inbound in\nAddress 2:250/" + std::string(1 << 20, '1') + "\n",
       e + "2: \"2:250/" + std::string(94, '1') +
           "\" (cut, 1048582 bytes) is no node address (zone:net/node)!\n"},
      {ok + "Area " + std::string(1 << 20, 'W') + " X\n",
       e + "3: \"" + std::string(100, 'W') + "\" (cut, 1048576 bytes) is no group letter!\n"},
      {ok + "Area W X 1:1/1" + std::string(1 << 20, '0') + "\n",
       e + "3: \"1:1/1" + std::string(95, '0') +
           "\" (cut, 1048581 bytes) is no node address (zone:net/node)!\n"},
      {ok + "Origin " + std::string(1 << 20, 'O') + "\nArea W X\n",
       e + "3: the origin line \" * Origin: " + std::string(89, 'O') + "\" (cut, " +
           std::to_string(11 + (1 << 20) + 10) + " bytes) is over 79 bytes!\n"},
      // Exactly 100 bytes are quoted whole, 101 are cut.
      {ok + std::string(100, 'K') + " x\n",
       e + "3: unknown keyword \"" + std::string(100, 'K') + "\"!\n"},
      {ok + std::string(101, 'K') + " x\n",
       e + "3: unknown keyword \"" + std::string(100, 'K') + "\" (cut, 101 bytes)!\n"},
      {ok + "Address2 " + std::string(1 << 20, 'A') + "\n",
       e + "3: unknown keyword \"Address2\"!\n"},
      // The origin fits the board's address but not an area's own.
      {ok + "Origin " + std::string(58, 'O') + "\nArea W X\nArea F Y 12345:123/45\n",
       e + "3: the origin line \" * Origin: " + std::string(58, 'O') +
           " (12345:123/45)\" is over 79 bytes!\n"},
  };
  for (const auto& c : cases) {
    postsettings s;
    // A marker to detect partial results. Most cases start with a valid Inbound line, so a parser
    // that stored values as it read them would have overwritten this before reaching the error.
    s.inbound = "unchanged";
    outcome o = parse(c.text, s);
    // This has to stop the test on failure, because the lines below look into o, which would be
    // empty.
    ASSERT_TRUE(o.has_value()) << test::visible(c.text);
    EXPECT_EQ(c.message, o->text) << test::visible(c.text);
    EXPECT_EQ(2, o->status);
    EXPECT_EQ("unchanged", s.inbound) << "nothing taken from bad settings";
  }
}

// readpostcfg tells three results apart: no file gives success with s left empty, a good file
// gives success with s filled, and a bad one gives an error. A caller therefore has to look at
// both the outcome and s.
TEST(PostSettings, FoundWhateverItsCase) {
  test::scopeddir dir;
  std::optional<postsettings> s;
  EXPECT_FALSE(havepostcfg());
  ASSERT_EQ(std::nullopt, readpostcfg(networks(), "B", s));
  EXPECT_FALSE(s.has_value()) << "no file, no posting";
  test::putfile("orvpost.cfg", "inbound in\r\n");
  EXPECT_TRUE(havepostcfg());
  ASSERT_EQ(std::nullopt, readpostcfg(networks(), "B", s));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ("in", s->inbound);
}

TEST(PostSettings, OneThatCannotBeReadIsAnError) {
  test::scopeddir dir;
  // A directory of that name exists but cannot be read as a file, and unlike a file without read
  // permission it fails for root too. It must not pass for a missing file, or posting would be
  // skipped without a word.
  std::filesystem::create_directory("ORVPOST.CFG");
  std::optional<postsettings> s;
  outcome o = readpostcfg(networks(), "B", s);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ("Error opening ORVPOST.CFG!\n", o->text);
  EXPECT_FALSE(s.has_value());
}

// The example of the documentation is DOS text and reads as it says; it
// leaves Origin to its default, the board name of the reports (here
// "Sample Board").
TEST(PostSettings, TheExample) {
  // The macro has to be a string literal, as it is joined to the path at compile time.
  const std::string text = test::getfile(ORVANTIS_SOURCE_DIR "/examples/ORVPOST.CFG");
  // Looks at each LF in turn for a CR before it. The test for at > 0 comes first so that an LF as
  // the very first byte fails the check without reading before the text.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "CR LF line ends";
  }
  postsettings s;
  ASSERT_EQ(std::nullopt, parse(text, s));
  // The example has to keep to letters that networks() lists, here W and F, or the parse above
  // fails.
  EXPECT_EQ(
      "Inbound C:\\EZY\\INBOUND\n"
      "Area W WN.STATS 2:250/1\n"
      "Area F FIDO.STATS 1:234/5\n"
      "From ORVANTIS\nTo All\nSubject Weekly echomail statistics\n"
      "Origin Sample Board\nPassword \n",
      printed(s));
}

}  // namespace
}  // namespace orv
