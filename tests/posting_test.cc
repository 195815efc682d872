// Posting with the real binary under faketime, and the packets tossed by a
// real tosser, CrashMail II (Debian: crashmail), from a scratch inbound into
// *.MSG areas. Every file of the board has an 8.3 name and the inbound is
// the board's INBOUND, so that the cases run as they are on orvantis.exe
// under Wine (and on a DOS build); crashmail always runs on the host.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "fixtures.h"
#include "pktreader.h"
#include "testutil.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::dos;
using test::putfile;
using test::showcrlf;

const std::string kbanner = "\r\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\r\n\r\n";
const std::string kreading = "\r\nReading Config file...\r\n";
const std::string kdone = "\r\n\r\nORVANTIS 1.1 finished...\r\n";
const date ktoday{21, 12, 2026};
// 2026-12-21 12:00:00 in EST5, the zone of the runs: 17:00:00 UTC.
constexpr int64_t knoon = 1797872400;
const std::vector<std::string> kenv{"ORVANTIS_BOARD=Quillhouse BBS", "TZ=EST5"};

void makeboard() {
  test::putboard({.log = "---------- 19 Dec 2026  Ezymail 1.02\n"
                         " Tossed 12 msgs to FIDO.SYSOP\n"
                         " Scanned 3 msgs from FIDO.SYSOP\n"
                         " Scanned 7 msgs from WN.CHAT\n"
                         " Tossed 4 msgs to FN.TECH\n",
                  .areas = {{"WN.CHAT", 'W'}, {"FIDO.SYSOP", 'W'}, {"FN.TECH", 'F'}},
                  .inbound = true});
}

const std::string ksettings =
    dos("; posting of the weekly statistics\n"
        "Inbound  INBOUND\n"
        "Address  2:250/1\n"
        "Area W WN.STATS\n"
        "Area F fn.stats\n"
        "From     Statistics Robot\n"
        "Subject  Echomail of the week\n"
        "Origin   Quillhouse BBS, the home of ORVANTIS\n");

std::string hex8(uint32_t v, bool upper) {
  char s[9];
  std::snprintf(s, sizeof s, upper ? "%08X" : "%08x", v);
  return s;
}

// The run's second as its first packet's name tells it: the name is the
// MSGID serial of the run's first message, (time x 16) modulo 2^32. The
// clock under faketime ticks from its start, so a few seconds are allowed.
int64_t runsecond(const std::string& packet) {
  for (int64_t t = knoon - 1; t < knoon + 30; ++t) {
    if (hex8(static_cast<uint32_t>(t * 16), true) + ".PKT" == packet) return t;
  }
  return -1;
}

// The names in `dir` that end in `ext`, in order, from its snapshot; none
// when there is no such directory.
std::vector<std::string> files(const fs::path& dir, const std::string& ext = "") {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const std::string& n : test::snapshot(dir).namesin()) {
    if (n.size() > ext.size() && n.ends_with(ext)) names.push_back(n);
  }
  return names;
}

std::vector<std::string> crlines(const std::string& text) {
  return test::pktmessage{0, 0, 0, 0, 0, 0, 0, "", "", "", "", text}.lines();
}

// A message of a *.MSG area: the 190-byte header of FTS-0001, then the text.
struct storedmsg {
  std::string from, to, subject, text;
};

std::string cfield(const std::string& b, size_t at, size_t n) {
  std::string s = b.substr(at, n);
  return s.substr(0, s.find('\0'));
}

std::vector<storedmsg> readarea(const fs::path& dir) {
  std::vector<std::pair<long, storedmsg>> found;
  for (const std::string& n : files(dir, ".msg")) {
    const std::string b = test::getfile((dir / n).string());
    if (b.size() < 190) continue;
    found.push_back({std::stol(n),
                     {cfield(b, 0, 36), cfield(b, 36, 36), cfield(b, 72, 72),
                      cfield(b, 190, std::string::npos)}});
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<storedmsg> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

// The lines of a stored message between its kludges and its tear line.
std::vector<std::string> bodylines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : crlines(text)) {
    if (l == "---") break;
    if (!l.empty() && l[0] == '\x01') continue;
    if (l.rfind("AREA:", 0) == 0) continue;
    out.push_back(l);
  }
  return out;
}

// The report's lines as the message must carry them.
std::vector<std::string> reportlines(const std::string& report) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < report.size()) {
    size_t e = report.find("\r\n", at);
    out.push_back(report.substr(at, e - at));
    at = e + 2;
  }
  return out;
}

// CrashMail II with a settings file of its own in a scratch directory: the
// board's address as its AKA, a link 2:250/2 that WN.STATS is exported to,
// and *.MSG areas.
class crashmail {
 public:
  explicit crashmail(const fs::path& inbound) : inbound_(inbound) {
    std::string templ = (fs::temp_directory_path() / "orvcm.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = templ;
    for (const char* d : {"out", "pkt", "tmp", "bad", "wn", "fn"}) fs::create_directory(dir_ / d);
    const std::string d = dir_.string();
    putfile(d + "/cm.prefs", "SYSOP \"Sysop\"\nLOGFILE \"" + d +
                                 "/cm.log\"\nLOGLEVEL 3\n"
                                 "DUPEFILE \"" +
                                 d +
                                 "/dupes\" 1000\nDUPEMODE BAD\n"
                                 "INBOUND \"" +
                                 fs::absolute(inbound).string() +
                                 "\"\n"
                                 "OUTBOUND \"" +
                                 d + "/out\"\nTEMPDIR \"" + d +
                                 "/tmp\"\n"
                                 "CREATEPKTDIR \"" +
                                 d + "/tmp\"\nPACKETDIR \"" + d +
                                 "/pkt\"\n"
                                 "STATSFILE \"" +
                                 d +
                                 "/stats\"\n"
                                 "AKA 2:250/1.0\n"
                                 "NODE 2:250/2.0 \"\" \"\"\n"
                                 "AREA \"BAD\" 2:250/1.0 MSG \"" +
                                 d +
                                 "/bad\"\n"
                                 "AREA \"WN.STATS\" 2:250/1.0 MSG \"" +
                                 d +
                                 "/wn\"\nEXPORT 2:250/2.0\n"
                                 "AREA \"FN.STATS\" 2:250/1.0 MSG \"" +
                                 d + "/fn\"\n");
  }
  ~crashmail() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  crashmail(const crashmail&) = delete;
  crashmail& operator=(const crashmail&) = delete;

  static bool there() { return std::system("command -v crashmail >/dev/null 2>&1") == 0; }

  /// Tosses the inbound without security checks: the packets come from the
  /// board's own address. Returns crashmail's exit status.
  int toss() const {
    const std::string d = dir_.string();
    const std::string cmd =
        "crashmail SETTINGS '" + d + "/cm.prefs' TOSS NOSECURITY >'" + d + "/toss.out' 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string log() const { return test::getfile((dir_ / "cm.log").string()); }
  const fs::path& dir() const { return dir_; }

  /// Tosses the inbound and checks what every toss of the posting tests
  /// gives: status 0, the inbound left empty, nothing in BAD, and `wn` and
  /// `fn` messages in WN.STATS and FN.STATS, which wn() and fn() then hold.
  /// Called under ASSERT_NO_FATAL_FAILURE.
  void tossexpecting(size_t wn, size_t fn) {
    ASSERT_EQ(0, toss()) << log();
    EXPECT_TRUE(files(inbound_).empty()) << "tossed and removed\n" << log();
    EXPECT_TRUE(readarea(dir_ / "bad").empty()) << log();
    wn_ = readarea(dir_ / "wn");
    fn_ = readarea(dir_ / "fn");
    ASSERT_EQ(wn, wn_.size()) << log();
    ASSERT_EQ(fn, fn_.size()) << log();
  }
  const std::vector<storedmsg>& wn() const { return wn_; }
  const std::vector<storedmsg>& fn() const { return fn_; }

 private:
  fs::path inbound_;
  fs::path dir_;
  std::vector<storedmsg> wn_, fn_;
};

#define NEED_CRASHMAIL()                                                                   \
  if (!crashmail::there()) {                                                               \
    std::fprintf(stderr, "SKIPPED the tossing tests: no crashmail (Debian: crashmail)\n"); \
    GTEST_SKIP() << "SKIPPED: no crashmail (Debian package crashmail)";                    \
  }

// One run with ORVPOST.CFG: the reports exactly as without it, one packet of
// two messages, its every field, and CrashMail tosses them into their areas
// with the report's lines and sends the exported one on to the link.
TEST(Posting, PacketTossedIntoTheAreas) {
  test::scopeddir board;
  makeboard();
  const test::runresult plain = test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv);
  ASSERT_EQ(0, plain.status);
  ASSERT_EQ(showcrlf(kbanner + kreading + kdone), showcrlf(plain.out));
  const test::boardsnapshot reports = test::snapshot();

  putfile("ORVPOST.CFG", ksettings);
  const test::runresult r = test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv);
  ASSERT_EQ(0, r.status) << showcrlf(r.out);
  const std::vector<std::string> packets = files("INBOUND");
  ASSERT_EQ(1u, packets.size());
  const std::string& name = packets[0];
  const int64_t t = runsecond(name);
  ASSERT_NE(-1, t) << name;
  EXPECT_EQ(showcrlf(kbanner + kreading + "Posted WECHO.TXT to WN.STATS in " + name + "\r\n" +
                     "Posted FECHO.TXT to FN.STATS in " + name + "\r\n" + kdone),
            showcrlf(r.out));
  EXPECT_EQ((test::boardchanges{.created = {"INBOUND/" + name, "ORVPOST.CFG"}}),
            test::changessince(reports))
      << "the reports are the same, nothing else is written";

  const test::packet p = test::readpacket(test::getfile("INBOUND/" + name));
  ASSERT_EQ("", p.error);
  const test::pktheader& h = p.header;
  const int64_t local = t - 5 * 3600;  // EST5
  const int64_t secs = ((local % 86400) + 86400) % 86400;
  EXPECT_EQ(1u, h.orignode);
  EXPECT_EQ(1u, h.destnode);
  EXPECT_EQ(250u, h.orignet);
  EXPECT_EQ(250u, h.destnet);
  EXPECT_EQ(2u, h.origzone);
  EXPECT_EQ(2u, h.destzone);
  EXPECT_EQ(2u, h.qorigzone);
  EXPECT_EQ(2u, h.qdestzone);
  EXPECT_EQ(2u, h.type);
  EXPECT_EQ(0x0001u, h.cw);
  EXPECT_EQ(0x0100u, h.cwcopy);
  EXPECT_EQ(0xFEu, h.productlow);
  EXPECT_EQ(std::string(8, '\0'), h.password);
  EXPECT_EQ(2026u, h.year);
  EXPECT_EQ(11u, h.month);
  EXPECT_EQ(21u, h.day);
  EXPECT_EQ(secs / 3600, h.hour);
  EXPECT_EQ(secs / 60 % 60, h.minute);
  EXPECT_EQ(secs % 60, h.second);
  ASSERT_EQ(2u, p.messages.size());
  const char* tags[] = {"WN.STATS", "FN.STATS"};
  const char* files83[] = {"WECHO.TXT", "FECHO.TXT"};
  for (size_t i = 0; i < 2; ++i) {
    const test::pktmessage& m = p.messages[i];
    EXPECT_EQ(2u, m.type);
    EXPECT_EQ(250u, m.orignet);
    EXPECT_EQ(1u, m.orignode);
    EXPECT_EQ(250u, m.destnet);
    EXPECT_EQ(1u, m.destnode);
    EXPECT_EQ(0u, m.attr);
    EXPECT_EQ(0u, m.cost);
    EXPECT_EQ(0u, m.datetime.rfind("21 Dec 26  ", 0)) << m.datetime;
    EXPECT_EQ("All", m.to);
    EXPECT_EQ("Statistics Robot", m.from);
    EXPECT_EQ("Echomail of the week", m.subject);
    std::vector<std::string> want{
        std::string("AREA:") + tags[i],
        "\x01MSGID: 2:250/1 " +
            hex8(static_cast<uint32_t>(t * 16 + static_cast<int64_t>(i)), false),
        "\x01PID: ORVANTIS 1.1"};
    want.push_back("\x01TZUTC: -0500");
    want.push_back(
        "\x01"
        "CHRS: CP437 2");
    for (const std::string& l : reportlines(reports.entries.at(files83[i]).content))
      want.push_back(l);
    for (const char* l : {"---", " * Origin: Quillhouse BBS, the home of ORVANTIS (2:250/1)",
                          "SEEN-BY: 250/1", "\x01PATH: 250/1"}) {
      want.push_back(l);
    }
    EXPECT_EQ(want, m.lines());
  }

  NEED_CRASHMAIL();
  crashmail cm("INBOUND");
  ASSERT_NO_FATAL_FAILURE(cm.tossexpecting(1, 1));
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<storedmsg>& area = i == 0 ? cm.wn() : cm.fn();
    EXPECT_EQ("Statistics Robot", area[0].from);
    EXPECT_EQ("All", area[0].to);
    EXPECT_EQ("Echomail of the week", area[0].subject);
    EXPECT_EQ(reportlines(reports.entries.at(files83[i]).content), bodylines(area[0].text));
  }
  // WN.STATS goes on to the link in a packet of its own.
  const std::vector<std::string> out = files(cm.dir() / "pkt", ".pkt");
  ASSERT_EQ(1u, out.size()) << cm.log();
  const test::packet o = test::readpacket(test::getfile((cm.dir() / "pkt" / out[0]).string()));
  ASSERT_EQ("", o.error);
  EXPECT_EQ(2u, o.header.destnode);
  ASSERT_EQ(1u, o.messages.size());
  const std::vector<std::string> lines = o.messages[0].lines();
  EXPECT_EQ("AREA:WN.STATS", lines.at(0));
  EXPECT_EQ(reportlines(reports.entries.at("WECHO.TXT").content), bodylines(o.messages[0].text));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "SEEN-BY: 250/1 2"));
}

// Two runs at different seconds post two messages that the tosser keeps both of:
// their MSGIDs differ, so neither is a dupe. faketime starts its clock at
// a random point within the given second (it keeps the real start in whole
// seconds), so a run started at 12:00:00 can read 12:00:01: the second run
// starts at 12:00:02, which no first run reaches. Wine or DOSBox can take
// more than a second to reach the program, so under a launcher the second
// run starts half a minute later.
TEST(Posting, TwoRunsAtDifferentSeconds) {
  test::scopeddir board;
  makeboard();
  putfile("ORVPOST.CFG", dos("Inbound INBOUND\nAddress 2:250/1\nArea W WN.STATS\n"));
  const char* later = test::launcher().empty() ? "12:00:02" : "12:00:30";
  ASSERT_EQ(0, test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv, "12:00:00").status);
  ASSERT_EQ(0, test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv, later).status);
  const std::vector<std::string> packets = files("INBOUND");
  ASSERT_EQ(2u, packets.size());
  std::set<std::string> ids;
  for (const std::string& n : packets) {
    const test::packet p = test::readpacket(test::getfile("INBOUND/" + n));
    ASSERT_EQ(1u, p.messages.size());
    ids.insert(p.messages[0].lines().at(1));
  }
  ASSERT_EQ(2u, ids.size()) << "two MSGIDs: packets " << packets[0] << " and " << packets[1];

  NEED_CRASHMAIL();
  crashmail cm("INBOUND");
  ASSERT_NO_FATAL_FAILURE(cm.tossexpecting(2, 0));
}

// A report of more than 12 000 bytes goes in parts, each a message with the
// report's head, its share of the rows, and the closing lines in the last;
// the tosser keeps every part.
TEST(Posting, LongReportInParts) {
  test::scopeddir board;
  test::boardinputs b{
      .log = "---------- 19 Dec 2026\n", .networks = "W Worldnet\n", .inbound = true};
  for (int i = 0; i < 300; ++i) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "WN.AREA.NUMBER.%04d", i);
    b.log += " Tossed " + std::to_string(i) + " msgs to " + tag + "\n";
    b.areas.emplace_back(tag, 'W');
  }
  test::putboard(b);
  putfile("ORVPOST.CFG", dos("Inbound INBOUND\nAddress 2:250/1\nArea W WN.STATS\n"));
  const test::runresult r = test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv);
  ASSERT_EQ(0, r.status) << showcrlf(r.out);
  const std::vector<std::string> packets = files("INBOUND");
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(showcrlf(kbanner + kreading + "Posted WECHO.TXT (1/2) to WN.STATS in " + packets[0] +
                     "\r\nPosted WECHO.TXT (2/2) to WN.STATS in " + packets[0] + "\r\n" + kdone),
            showcrlf(r.out));
  const std::vector<std::string> report = reportlines(test::getfile("WECHO.TXT"));
  ASSERT_EQ(7u + 300 + 8, report.size());
  const std::vector<std::string> head(report.begin(), report.begin() + 7);

  // The rows of the parts, in order, are the report's; heads repeat.
  auto checkparts = [&](const std::vector<std::vector<std::string>>& bodies) {
    ASSERT_EQ(2u, bodies.size());
    std::vector<std::string> joined;
    for (size_t i = 0; i < bodies.size(); ++i) {
      ASSERT_GT(bodies[i].size(), head.size());
      EXPECT_EQ(head, std::vector<std::string>(bodies[i].begin(), bodies[i].begin() + 7));
      joined.insert(joined.end(), bodies[i].begin() + (i == 0 ? 0 : 7), bodies[i].end());
    }
    EXPECT_EQ(report, joined);
  };
  const test::packet p = test::readpacket(test::getfile("INBOUND/" + packets[0]));
  ASSERT_EQ("", p.error);
  ASSERT_EQ(2u, p.messages.size());
  std::vector<std::vector<std::string>> bodies;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ("Weekly echomail statistics (" + std::to_string(i + 1) + "/2)",
              p.messages[i].subject);
    EXPECT_LE(p.messages[i].text.size(), 12000u + 200);
    bodies.push_back(bodylines(p.messages[i].text));
  }
  checkparts(bodies);

  NEED_CRASHMAIL();
  crashmail cm("INBOUND");
  ASSERT_NO_FATAL_FAILURE(cm.tossexpecting(2, 0));
  const std::vector<storedmsg>& area = cm.wn();
  bodies.clear();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ("Weekly echomail statistics (" + std::to_string(i + 1) + "/2)", area[i].subject);
    bodies.push_back(bodylines(area[i].text));
  }
  checkparts(bodies);
}

// Bad or unusable settings end the run with status 2 and one line, after
// the reports, which stay; no packet and no temporary file is left.
TEST(Posting, FailuresLeaveTheReports) {
  struct {
    std::string settings;  // empty: ORVPOST.CFG is a directory
    std::string message;
    std::string inbound = "";  // made before: "file" or "locked" (mode 555)
  } cases[] = {
      {"Inbound INBOUND\nAddress 2:250/1\nArea W WN.STATS\nSubjekt Week\n",
       "Error in ORVPOST.CFG line 4: unknown keyword \"Subjekt\"!\r\n"},
      {"Inbound INBOUND\nArea W WN.STATS\n",
       "Error in ORVPOST.CFG: no Address line, and the Area line 2 gives no address!\r\n"},
      {"Inbound INBOUND\nAddress 2:250/1\nArea Q WN.STATS\n",
       "Error in ORVPOST.CFG line 3: ORVANTIS.CFG lists no network of letter Q!\r\n"},
      // Why no packet can be made, named.
      {"Inbound NOSUCH\nAddress 2:250/1\nArea W WN.STATS\n",
       "Can't create a packet in NOSUCH: no such directory!\r\n"},
      {"Inbound PKTS\nAddress 2:250/1\nArea W WN.STATS\n",
       "Can't create a packet in PKTS: not a directory!\r\n", "file"},
      {"Inbound PKTS\nAddress 2:250/1\nArea W WN.STATS\n",
       "Can't create a packet in PKTS: no permission!\r\n", "locked"},
      {"", "Error opening ORVPOST.CFG!\r\n"},
  };
  std::string unprivileged;  // why the run as nobody could not be made
  for (const auto& c : cases) {
    test::scopeddir board;
    makeboard();
    ASSERT_EQ(0, test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv).status);
    if (c.settings.empty()) {
      fs::create_directory("ORVPOST.CFG");
    } else {
      putfile("ORVPOST.CFG", dos(c.settings));
    }
    if (c.inbound == "file") putfile("PKTS", "a file");
    if (c.inbound == "locked") {
      fs::create_directory("PKTS");
      fs::permissions("PKTS", fs::perms::owner_write, fs::perm_options::remove);
    }
    if (c.inbound == "locked") {
      if (std::string why = test::cannotrununprivileged(); !why.empty()) {
        unprivileged = why;  // the other cases still run
        continue;
      }
    }
    const test::boardsnapshot before = test::snapshot();
    // A directory of mode 555 refuses its owner, but not root: that run is
    // made as a user without privileges (CI runs as root).
    const test::runresult r = c.inbound == "locked"
                                  ? test::rununprivileged({"EZYMAIL.LOG"}, ktoday, kenv)
                                  : test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv);
    EXPECT_EQ(2, r.status) << c.message;
    EXPECT_EQ(showcrlf(kbanner + kreading + c.message), showcrlf(r.out));
    EXPECT_EQ(test::boardchanges{}, test::changessince(before)) << "the reports as they were";
    EXPECT_TRUE(files("INBOUND").empty()) << c.message;
  }
  if (!unprivileged.empty()) GTEST_SKIP() << unprivileged;
}

// A temporary name that is taken (another run's packet in the making, or one
// left by a crash) is passed over on every system: the packet is made under
// the next serial's name, and the file of the taken name is left as it is.
TEST(Posting, TakenTemporaryNameIsPassedOver) {
  test::scopeddir board;
  makeboard();
  putfile("ORVPOST.CFG", dos("Inbound INBOUND\nAddress 2:250/1\nArea W WN.STATS\n"));
  // The first serial of every second the run may start in (see runsecond).
  std::vector<std::string> taken;
  for (int64_t t = knoon - 1; t < knoon + 30; ++t) {
    taken.push_back(hex8(static_cast<uint32_t>(t * 16), true) + ".TMP");
    putfile("INBOUND/" + taken.back(), "another run's");
  }
  const test::runresult r = test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv);
  ASSERT_EQ(0, r.status) << showcrlf(r.out);
  const std::vector<std::string> packets = files("INBOUND", ".PKT");
  ASSERT_EQ(1u, packets.size());
  bool next = false;
  for (int64_t t = knoon - 1; t < knoon + 30; ++t) {
    next = next || hex8(static_cast<uint32_t>(t * 16 + 1), true) + ".PKT" == packets[0];
  }
  EXPECT_TRUE(next) << packets[0] << " is no second serial of a second";
  EXPECT_EQ(showcrlf(kbanner + kreading + "Posted WECHO.TXT to WN.STATS in " + packets[0] + "\r\n" +
                     kdone),
            showcrlf(r.out));
  for (const std::string& n : taken) EXPECT_EQ("another run's", test::getfile("INBOUND/" + n));
  EXPECT_EQ(taken.size() + 1, files("INBOUND").size()) << "no temporary packet of its own left";
}

// Two runs of 17 messages each, one right after the other on the real
// clock: the 17th serial of a run is one of its next second, and the run
// waits until the clock has passed that second, so the second run's
// serials are all new. CrashMail's dupe check keeps all 34 messages.
TEST(Posting, RunsOneAfterTheOtherShareNoMsgid) {
  test::scopeddir board;
  makeboard();
  std::string networks, settings = "Inbound INBOUND\r\nAddress 2:250/1\r\n";
  for (char letter = 'A'; letter < 'A' + 17; ++letter) {
    networks += std::string(1, letter) + " Net" + letter + "\r\n";
    settings += std::string("Area ") + letter + " WN.STATS\r\n";
  }
  putfile("ORVANTIS.CFG", networks);
  putfile("ORVPOST.CFG", settings);
  for (int run = 0; run < 2; ++run) {
    const test::runresult r = test::runbinary({"EZYMAIL.LOG"}, date{}, kenv);
    ASSERT_EQ(0, r.status) << showcrlf(r.out);
  }
  const std::vector<std::string> packets = files("INBOUND");
  ASSERT_EQ(2u, packets.size());
  std::set<std::string> ids;
  for (const std::string& n : packets) {
    const test::packet p = test::readpacket(test::getfile("INBOUND/" + n));
    ASSERT_EQ("", p.error);
    ASSERT_EQ(17u, p.messages.size());
    for (const test::pktmessage& m : p.messages) ids.insert(m.lines().at(1));
  }
  EXPECT_EQ(34u, ids.size()) << "packets " << packets[0] << " and " << packets[1];

  NEED_CRASHMAIL();
  crashmail cm("INBOUND");
  ASSERT_NO_FATAL_FAILURE(cm.tossexpecting(34, 0));
}

// A board name with a CR and ^A in it would start a line of its own in the
// message, a forged kludge: in the message every control byte of the report
// but the CR of a line end goes as a blank, while the report keeps its bytes.
// DOS cannot carry such a name in its environment.
TEST(Posting, ControlBytesOfTheBoardNameGoAsBlanks) {
  if (test::runtarget() == test::target::dos) GTEST_SKIP() << "no CR in a DOS environment";
  test::scopeddir board;
  makeboard();
  putfile("ORVPOST.CFG", dos("Inbound INBOUND\nAddress 2:250/1\nArea W WN.STATS\n"));
  const std::string evil = "Evil\r\x01MSGID: 1:1/1 deadbeef\a\x1b";
  const test::runresult r =
      test::runbinary({"EZYMAIL.LOG"}, ktoday, {"ORVANTIS_BOARD=" + evil, "TZ=EST5"});
  ASSERT_EQ(0, r.status) << showcrlf(r.out);
  const std::string report = test::getfile("WECHO.TXT");
  ASSERT_NE(std::string::npos, report.find(evil)) << "the report keeps its bytes";
  const std::vector<std::string> packets = files("INBOUND");
  ASSERT_EQ(1u, packets.size());
  const test::packet p = test::readpacket(test::getfile("INBOUND/" + packets[0]));
  ASSERT_EQ("", p.error);
  ASSERT_EQ(1u, p.messages.size());
  size_t msgids = 0;
  for (const std::string& l : p.messages[0].lines()) {
    msgids += l.rfind("\x01MSGID:", 0) == 0;
    for (unsigned char c : l) EXPECT_FALSE(c < 0x20 && c != 0x01) << test::visible(l);
    EXPECT_EQ(std::string::npos, l.find('\x01', 1)) << test::visible(l);
  }
  EXPECT_EQ(1u, msgids);
  EXPECT_NE(std::string::npos, p.messages[0].text.find("Evil  MSGID: 1:1/1 deadbeef  "));
  EXPECT_NE(std::string::npos, p.messages[0].text.find(" * Origin: Evil  MSGID: 1:1/1 deadbeef"));

  NEED_CRASHMAIL();
  crashmail cm("INBOUND");
  ASSERT_NO_FATAL_FAILURE(cm.tossexpecting(1, 0));
  EXPECT_EQ(std::string::npos, cm.wn()[0].text.find("deadbeef\r")) << "no second MSGID stored";
}

// Settings without an Area line: the reports, and one line that nothing
// was posted.
TEST(Posting, NoAreaLineSaysSo) {
  test::scopeddir board;
  makeboard();
  putfile("ORVPOST.CFG", dos("Inbound INBOUND\nAddress 2:250/1\n"));
  const test::runresult r = test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      showcrlf(kbanner + kreading + "Nothing posted: ORVPOST.CFG has no Area line\r\n" + kdone),
      showcrlf(r.out));
  EXPECT_TRUE(files("INBOUND").empty());
}

// A packet that cannot be given its final name: the run fails with one
// line, after the reports, and leaves no temporary packet behind. The
// naming is made to fail by a shim preloaded into the native program.
TEST(Posting, FailedNamingLeavesNoTemporaryPacket) {
#ifdef ORVANTIS_FAILRENAME
  // The shim is preloaded into this build's Linux program, started directly:
  // not into one that Wine, DOSBox or qemu starts.
  if (!test::launcher().empty()) GTEST_SKIP() << "the shim is for a Linux program started directly";
  test::scopeddir board;
  makeboard();
  putfile("ORVPOST.CFG", dos("Inbound INBOUND\nAddress 2:250/1\nArea W WN.STATS\n"));
  std::vector<std::string> env = kenv;
  env.push_back("LD_PRELOAD=" ORVANTIS_FAILRENAME);
  const test::runresult r = test::runbinary({"EZYMAIL.LOG"}, ktoday, env);
  EXPECT_EQ(2, r.status);
  // The packet's name is that of the run's first serial.
  const std::string head = kbanner + kreading + "Can't name a packet ";
  const std::string name = r.out.size() > head.size() ? r.out.substr(head.size(), 12) : "";
  EXPECT_NE(-1, runsecond(name)) << showcrlf(r.out);
  EXPECT_EQ(showcrlf(head + name + " in INBOUND!\r\n"), showcrlf(r.out));
  EXPECT_TRUE(files("INBOUND").empty()) << "no .TMP left";
  EXPECT_TRUE(fs::exists("WECHO.TXT"));
#else
  GTEST_SKIP() << "no shim to make the naming fail on this system";
#endif
}

}  // namespace
}  // namespace orv
