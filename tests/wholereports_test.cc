// Reports are replaced whole or not at all: on a full disk, under a file
// size limit, read-only, behind a symbolic link, beside a temporary name
// that is taken. Last week's report must survive every failed write byte
// for byte, and no file but the reports is ever left.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "doswriter.h"
#include "echotags.h"
#include "fixtures.h"
#include "reports.h"
#include "testutil.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::dos;
using test::getfile;
using test::putfile;
using test::showcrlf;

// Every run is on 18 January 1993: the window is 12-1-1993 to 18-1-1993.
const date ktoday{18, 1, 1993};
const std::vector<std::string> kenv{"ORVANTIS_BOARD=Whole Board"};
const std::string kbanner = "\r\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\r\n\r\n";
const std::string kreading = "\nReading Config file...\n";
const std::string kdone = kreading + "\n\nORVANTIS 1.1 finished...\n";

// Last week's reports: what a failed run must leave.
const std::string koldw = dos(" Echomail Statistics for Whole Board \nlast week's Worldnet\n");
const std::string koldf = dos(" Echomail Statistics for Whole Board \nlast week's Fidonet\n");

// The board: F Fidonet with one tag, W Worldnet with 160 (a report of
// about 7 KB, more than a page of the disk), V Vnet with none.
constexpr int kwtags = 160;
std::string wtag(int i) { return "WN.AREA" + std::to_string(1000 + i); }

void putwholeboard() {
  std::string log = "---------- 15 Jan 1993\r\nTossed 2 msgs to FIDO.SYSOP\r\n";
  std::string areas = test::arearec("FIDO.SYSOP", 'F');
  for (int i = 0; i < kwtags; ++i) {
    log += "Tossed 3 msgs to " + wtag(i) + "\r\n";
    areas += test::arearec(wtag(i), 'W');
  }
  putfile("EZYMAIL.LOG", log);
  putfile("ORVANTIS.CFG", "F Fidonet\r\nW Worldnet\r\nV Vnet\r\n");
  putfile("MESSAGES.EZY", areas);
  putfile("FECHO.TXT", koldf);
  putfile("WECHO.TXT", koldw);
}

// This week's report of a network as the report writer makes it (its own
// tests hold it to the golden files).
std::string newreport(char letter) {
  echotags table;
  std::vector<size_t> rows;
  std::string name = "Vnet";
  if (letter == 'F') {
    name = "Fidonet";
    table.record("FIDO.SYSOP", 2, direction::incoming);
    rows.push_back(table.find("FIDO.SYSOP"));
  }
  if (letter == 'W') {
    name = "Worldnet";
    for (int i = 0; i < kwtags; ++i) {
      table.record(wtag(i), 3, direction::incoming);
      rows.push_back(table.find(wtag(i)));
    }
  }
  const reportinfo info{"Whole Board", ORVANTIS_PHONE, {{12, 1, 1993}, ktoday}};
  std::string r;
  doswriter out(&r);
  writereport(out, info, name, table, rows);
  return r;
}

test::runresult run() { return test::runbinary({"EZYMAIL.LOG"}, ktoday, kenv); }

// The files the run may have changed, with the bytes each must hold; every
// other entry of the board stays as it was.
void expectboard(const test::boardsnapshot& before,
                 const std::map<std::string, std::string>& want) {
  const test::boardsnapshot after = test::snapshot(before.dir, before.what);
  std::set<std::string> names;
  for (const auto& [name, bytes] : want) {
    names.insert(name);
    EXPECT_EQ(showcrlf(bytes), showcrlf(after.content(name))) << name;
  }
  EXPECT_EQ(test::boardchanges{}, test::compare(before, after).besides(names));
}

// Where a case cannot run: skipped, but in CI (CI=true) a failure, so that
// no target's run there can miss it.
#define SKIP_OUTSIDE_CI(why)                                                         \
  do {                                                                               \
    const char* ci = std::getenv("CI");                                              \
    if (ci != nullptr && std::strcmp(ci, "true") == 0) FAIL() << "in CI: " << (why); \
    GTEST_SKIP() << (why);                                                           \
  } while (0)

// A small disk of its own: a tmpfs mounted on the directory `where`
// (root only), unmounted on destruction. DOSBox mounts the board's
// directory as D:, so that a run there sees a full disk too.
class smalldisk {
 public:
  smalldisk(const fs::path& where, size_t kb) : mnt_(fs::absolute(where)) {
    fs::create_directory(mnt_);
    const std::string opts = "size=" + std::to_string(kb) + "k,mode=0755";
    if (::mount("tmpfs", mnt_.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
      why_ = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
    }
  }
  ~smalldisk() {
    if (why_.empty()) ::umount2(mnt_.c_str(), MNT_DETACH);
  }
  smalldisk(const smalldisk&) = delete;
  smalldisk& operator=(const smalldisk&) = delete;
  const std::string& why() const { return why_; }

  // Fills the disk with FILLER.BIN, then frees `room` bytes of it.
  void fill(size_t room) {
    const fs::path filler = mnt_ / "FILLER.BIN";
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    const auto size = fs::file_size(filler);
    ASSERT_GE(size, room);
    fs::resize_file(filler, size - room);
  }

 private:
  fs::path mnt_;
  std::string why_;
};

// A full disk with last week's reports: room for the small Fidonet report,
// which replaces its old one, and not for Worldnet's, whose old report must
// stay byte for byte; Vnet's is never begun.
TEST(WholeReports, FullDiskKeepsLastWeeksReport) {
  test::scratchdir dir;
  smalldisk disk(dir.path() / "disk", 512);
  if (!disk.why().empty()) SKIP_OUTSIDE_CI(disk.why());
  test::insidedir in(dir.path() / "disk");
  putwholeboard();
  disk.fill(4096);
  const test::boardsnapshot before = test::snapshot();
  const test::runresult r = run();
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(showcrlf(kbanner + dos(kreading + "Error writing WECHO.TXT!\n")), showcrlf(r.out));
  expectboard(before, {{"FECHO.TXT", newreport('F')}, {"WECHO.TXT", koldw}});

  // With room again the same board runs through.
  fs::resize_file("FILLER.BIN", 0);
  const test::runresult again = run();
  EXPECT_EQ(0, again.status);
  EXPECT_EQ(showcrlf(kbanner + dos(kdone)), showcrlf(again.out));
  expectboard(before, {{"FECHO.TXT", newreport('F')},
                       {"WECHO.TXT", newreport('W')},
                       {"VECHO.TXT", newreport('V')},
                       {"FILLER.BIN", ""}});
}

// A full inbound: the packet is not posted, and nothing is left there
// (under DOSBox it was an empty packet, "posted").
TEST(WholeReports, FullInboundLeavesNoPacket) {
  test::scopeddir dir;
  smalldisk inbound("INBOUND", 64);
  if (!inbound.why().empty()) SKIP_OUTSIDE_CI(inbound.why());
  putwholeboard();
  putfile("ORVPOST.CFG", "Inbound INBOUND\r\nAddress 2:250/1\r\nArea F FIDO.STATS\r\n");
  inbound.fill(0);
  const test::boardsnapshot before = test::snapshot();
  const test::runresult r = run();
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(showcrlf(kbanner + dos(kreading + "Error writing a packet in INBOUND!\n")),
            showcrlf(r.out));
  expectboard(before, {{"FECHO.TXT", newreport('F')},
                       {"WECHO.TXT", newreport('W')},
                       {"VECHO.TXT", newreport('V')}});
}

// The same under a file size limit, where no disk can be mounted: a Linux
// run only, since Wine's server and DOSBox write files of their own.
TEST(WholeReports, FileSizeLimitKeepsLastWeeksReport) {
  if (test::runtarget() != test::target::native) {
    GTEST_SKIP() << "a file size limit would hold Wine's and DOSBox's own files too";
  }
  test::scopeddir dir;
  putwholeboard();
  const test::boardsnapshot before = test::snapshot();
  rlimit was{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &was));
  // Ignored, so that a write beyond the limit fails instead of killing
  // the run; inherited by the program.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit lim{4096, was.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &lim));
  const test::runresult r = run();
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(showcrlf(kbanner + dos(kreading + "Error writing WECHO.TXT!\n")), showcrlf(r.out));
  expectboard(before, {{"FECHO.TXT", newreport('F')}, {"WECHO.TXT", koldw}});
}

// A report the system will not let the run write is refused as it always
// was, and stays; one it lets be written (root's, whatever its mode, also
// under Wine and DOSBox) is replaced and keeps its mode.
TEST(WholeReports, ReadOnlyReportIsRefusedOrReplacedWithItsMode) {
  test::scopeddir dir;
  putwholeboard();
  fs::permissions("WECHO.TXT", fs::perms::owner_read | fs::perms::group_read);
  const bool writable = ::access("WECHO.TXT", W_OK) == 0;
  const test::boardsnapshot before = test::snapshot();
  const test::runresult r = run();
  if (!writable) {
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(showcrlf(kbanner + dos(kreading + "Can't open WECHO.TXT!\n")), showcrlf(r.out));
    expectboard(before, {{"FECHO.TXT", newreport('F')}, {"WECHO.TXT", koldw}});
  } else {
    EXPECT_EQ(0, r.status);
    expectboard(before, {{"FECHO.TXT", newreport('F')},
                         {"WECHO.TXT", newreport('W')},
                         {"VECHO.TXT", newreport('V')}});
  }
  // The mode bits are the host's, which Wine and DOSBox do not carry over.
  if (test::runtarget() != test::target::native) return;
  fs::permissions("WECHO.TXT", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
            fs::status("WECHO.TXT").permissions() & fs::perms::all);
}

// A report that is a symbolic link stays one: its target, elsewhere, gets
// the new text and keeps its mode, and nothing is left beside it.
TEST(WholeReports, LinkedReportStaysALink) {
  if (test::runtarget() == test::target::dos) GTEST_SKIP() << "DOS has no links";
  test::scopeddir dir;
  putwholeboard();
  fs::create_directory("KEPT");
  fs::rename("WECHO.TXT", "KEPT/world.txt");
  fs::permissions("KEPT/world.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("KEPT/world.txt", "WECHO.TXT");
  // A chain of links, the last one relative to its own directory.
  fs::create_symlink("fido.txt", "KEPT/fido.lnk");
  fs::rename("FECHO.TXT", "KEPT/fido.txt");
  fs::create_symlink("KEPT/fido.lnk", "FECHO.TXT");
  const test::boardsnapshot before = test::snapshot();
  const test::runresult r = run();
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(showcrlf(kbanner + dos(kdone)), showcrlf(r.out));
  expectboard(before, {{"KEPT/world.txt", newreport('W')},
                       {"KEPT/fido.txt", newreport('F')},
                       {"VECHO.TXT", newreport('V')}});
  if (test::runtarget() == test::target::native) {
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status("KEPT/world.txt").permissions() & fs::perms::all);
  }
}

// A temporary name that is taken (left by a run cut off) is left alone;
// the next one is used. A new report gets the mode of any new file.
TEST(WholeReports, TakenTemporaryNameIsLeftAlone) {
  test::scopeddir dir;
  putwholeboard();
  putfile("WECHO.T00", "cut off");
  fs::permissions("WECHO.TXT", fs::perms::owner_read | fs::perms::owner_write);
  const test::boardsnapshot before = test::snapshot();
  const test::runresult r = run();
  EXPECT_EQ(0, r.status);
  expectboard(before, {{"FECHO.TXT", newreport('F')},
                       {"WECHO.TXT", newreport('W')},
                       {"VECHO.TXT", newreport('V')}});
  if (test::runtarget() == test::target::native) {
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status("WECHO.TXT").permissions() & fs::perms::all);
    putfile("PROBE", "");
    EXPECT_EQ(fs::status("PROBE").permissions(), fs::status("VECHO.TXT").permissions());
  }
}

}  // namespace
}  // namespace orv
