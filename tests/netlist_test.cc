/*
 * Checks how the text of ORVANTIS.CFG becomes a list of group letters and network names, and what
 * happens when an entry is wrong. The first tests feed text from memory through a dosreader into
 * parsenetlist, the later ones put real files into a scoped directory and go through readnetlist
 * or a whole run. Parsing and checking are separate steps: parsenetlist fills the list, then
 * firstbadentry looks for a letter it rejects.
 */
#include "netlist.h"

#include <gtest/gtest.h>

#include <string>

#include "boardfiles.h"
#include "fixtures.h"
#include "testutil.h"

namespace orv {
namespace {

using test::putfile;

// The networks of a config body as "L:name," or "bad N".
std::string parsed(std::string_view body) {
  memsource src(body);
  dosreader in(src);
  netlist nets;
  parsenetlist(in, nets);
  // Entries count from 1, which leaves 0 free to mean that no entry is bad.
  if (size_t bad = firstbadentry(nets); bad != 0) return "bad " + std::to_string(bad);
  std::string out;
  for (size_t n = 1; n <= nets.numgroups(); ++n) {
    out += static_cast<char>(nets.grp[n]);
    out += ":" + nets.grpname[n] + ",";
  }
  return out;
}

// Entries are cut by characters, not by lines: a letter, an optional separator, then a name up to
// the next blank or line end. So "W World Net" gives W:World, and the rest starts a new entry, N
// with the name "et". A blank line before more text takes the place of a letter and makes that
// entry bad, while 0x1A ends the text, so the bad "1" behind it goes unseen.
TEST(NetList, EntriesOfTheFile) {
  struct {
    std::string_view body;
    const char* expect;
  } cases[] = {
      {"W Worldnet\r\nF Fidonet\r\n", "W:Worldnet,F:Fidonet,"},
      {"", ""},
      {"W Worldnet", "W:Worldnet,"},  // a last line without a line end counts
      {"W Worldnet\n\n", "W:Worldnet,"},
      {"W Worldnet \n", "W:Worldnet,"},
      {"WWorldnet\n", "W:Worldnet,"},
      {"W\nWorldnet\n", "W:Worldnet,"},
      {"W\tWorldnet\n", "W:Worldnet,"},
      {"W World Net\n", "W:World,N:et,"},
      {"W\nF Fidonet\n", "W:F,F:idonet,"},
      {"w worldnet\nW Worldnet\nW Again\n", "w:worldnet,W:Worldnet,W:Again,"},
      // Bad letters, reported by entry number.
      {" W Worldnet\n", "bad 1"},
      {"W Worldnet\n\nF Fidonet\n", "bad 2"},
      {"W Worldnet \nF Fidonet\n", "bad 2"},
      {"W Worldnet\n1 Numbers\n", "bad 2"},
      {"W Worldnet\n\xC4 Umlaut\n", "bad 2"},
      {"W Worldnet\n# x", "bad 2"},  // last line without a line end is checked too
      {"W Worldnet\x1A"
       "1 Hidden\n",
       "W:Worldnet,"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, parsed(c.body)) << c.body;
}

TEST(NetList, NamesAndCountHaveNoLimit) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += "W Network" + std::to_string(i) + "\n";
  body += "F " + std::string(5000, 'n') + "\n";
  memsource src(body);
  dosreader in(src);
  netlist nets;
  parsenetlist(in, nets);
  ASSERT_EQ(41u, nets.numgroups());
  // Entries start at 1 but i at 0, so entry 40 holds i = 39, and the long name is entry 41.
  EXPECT_EQ("Network39", nets.grpname[40]);
  EXPECT_EQ(5000u, nets.grpname[41].size());
}

const char kformathelp[] =
    "\r\nCheck your ORVANTIS.CFG! It should be in the form of:\r\n\r\n"
    "x Domain\r\n\r\nWhere x is the Echo Area group defined in Ezy Config for this network,\r\n"
    "and Domain is the name of this Network, for example:\r\n\r\nW Worldnet\r\n\r\n"
    "On this line, the Echo area group is W and the Domain name is Worldnet.\r\n"
    "These should be one per line, one line per network.\r\n"
    "( Note the space between 'x' and 'Domain' )\r\n\r\n";

TEST(NetList, ReadsTheFileOfTheCurrentDirectory) {
  test::scopeddir dir;
  netlist nets;
  outcome o = readnetlist(nets);
  ASSERT_TRUE(o);
  EXPECT_EQ("Error opening ORVANTIS.CFG! Read the Documentation!\n", o->text);
  EXPECT_EQ(2, o->status);

  std::filesystem::create_directory("ORVANTIS.CFG");
  o = readnetlist(nets);
  ASSERT_TRUE(o) << "a directory cannot be opened";
  // The directory has to go before a regular file can take its name.
  std::filesystem::remove("ORVANTIS.CFG");

  putfile("ORVANTIS.CFG", "W Worldnet\r\nF Fidonet\r\n");
  EXPECT_FALSE(readnetlist(nets));
  // The same list went through the failed reads above, so 2 counts this read's entries alone.
  EXPECT_EQ(2u, nets.numgroups());
}

// The format help goes to the console through the run, with CR LF ends.
TEST(NetList, FormatHelpOnTheConsole) {
  test::scopeddir dir;
  putfile("LOG", "");
  putfile("ORVANTIS.CFG", "W Worldnet\r\nF Fidonet\r\n\r\n\r\nfoo bar\r\n");
  const test::boardsnapshot before = test::snapshot();
  test::runresult r = test::runinprocess({"LOG"}, {18, 1, 1993});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(test::showcrlf(std::string("\r\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic "
                                       "Generator\r\n\r\n\r\nReading Config file...\r\n") +
                           kformathelp + "The error was in line 3\r\n\r\n"),
            test::showcrlf(r.out));
  EXPECT_EQ(test::boardchanges{}, test::changessince(before)) << "no file written";
}

}  // namespace
}  // namespace orv
