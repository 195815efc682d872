// Hostile inputs on the real binary: damaged and huge logs, odd area files
// and network lists, paths that are directories, reports that cannot be
// created or written. Every run must end with the right reports or one of
// the fixed messages and statuses, never a crash or a hang, and must change
// no file but the reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles.h"
#include "dostext.h"
#include "doswriter.h"
#include "echotags.h"
#include "fixtures.h"
#include "logread.h"
#include "reports.h"
#include "testutil.h"

// Peak memory is only meaningful without the sanitizers' shadow memory.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANTIS_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTIS_HOSTILE_SANITIZED 1
#endif
#endif
#ifndef ORVANTIS_HOSTILE_SANITIZED
#define ORVANTIS_HOSTILE_SANITIZED 0
#endif

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using test::arearec;
using test::dos;
using test::putfile;
using test::showcrlf;
using test::visible;

constexpr bool ksanitized = ORVANTIS_HOSTILE_SANITIZED != 0;
constexpr size_t kmb = size_t{1} << 20;

// Every run is on 18 January 1993: the window is 12-1-1993 to 18-1-1993.
const date ktoday{18, 1, 1993};
const std::string kopen = "---------- 15 Jan 1993\r\n";
const std::vector<std::string> kenv{"ORVANTIS_BOARD=Hostile Board"};

const std::string kbanner = "\r\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\r\n\r\n";
// Console texts behind the banner, with LF line ends.
const std::string kreading = "\nReading Config file...\n";
const std::string kdone = kreading + "\n\nORVANTIS 1.1 finished...\n";
const std::string kcfgerror = kreading + "Error opening ORVANTIS.CFG! Read the Documentation!\n";
const std::string kmsgerror =
    kreading + "Error opening MESSAGES.EZY! Ensure it is in the current directory!\n";
std::string logerror(const std::string& name) {
  return "Error opening " + name + " ! Orvantis Aborted!\n\n";
}
const std::string kformathelp =
    "\nCheck your ORVANTIS.CFG! It should be in the form of:\n\n"
    "x Domain\n\nWhere x is the Echo Area group defined in Ezy Config for this network,\n"
    "and Domain is the name of this Network, for example:\n\nW Worldnet\n\n"
    "On this line, the Echo area group is W and the Domain name is Worldnet.\n"
    "These should be one per line, one line per network.\n"
    "( Note the space between 'x' and 'Domain' )\n\n";

// One row of a report: the tag and its messages in each direction.
struct row {
  std::string tag;
  int64_t in = 0;
  int64_t out = 0;
};

// The report a run on ktoday under kenv writes for network `name`, its
// layout as the report writer has it (its own tests hold it to the
// golden files): what matters here is which rows and totals it shows.
std::string report(std::string_view name, const std::vector<row>& rows) {
  echotags table;
  std::vector<size_t> slots;
  for (const row& x : rows) {
    table.record(x.tag, x.in, direction::incoming);
    table.record(x.tag, x.out, direction::outgoing);
    slots.push_back(table.find(x.tag));
  }
  const reportinfo info{"Hostile Board", ORVANTIS_PHONE, {{12, 1, 1993}, ktoday}};
  std::string r;
  doswriter out(&r);
  writereport(out, info, name, table, slots);
  return r;
}

// `n` random bytes of every value (NUL, CR, 0x80-0xFF...), Ctrl-Z only when
// `ctrlz` allows it (it would end a text file early); the same `seed` always
// gives the same bytes.
std::string junk(size_t n, uint64_t seed, bool ctrlz = false) {
  std::mt19937_64 gen(seed);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i += 8) {
    uint64_t v = gen();
    for (size_t k = 0; k < 8 && i + k < n; ++k, v >>= 8) {
      unsigned char c = static_cast<unsigned char>(v);
      s[i + k] = static_cast<char>(c == 0x1A && !ctrlz ? 0x1B : c);
    }
  }
  return s;
}

// Equal bytes, or where the first difference lies, shown briefly: reports
// and inputs here can be tens of megabytes.
testing::AssertionResult samebytes(const std::string& want, const std::string& got) {
  if (want == got) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  size_t from = at < 40 ? 0 : at - 40;
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) line += want[i] == '\n';
  return testing::AssertionFailure()
         << "sizes " << want.size() << " (want) and " << got.size()
         << " (got), first difference at byte " << at << " (line " << line << ")"
         << "\n  want: \"" << visible(want.substr(from, 80)) << "\""
         << "\n  got:  \"" << visible(got.substr(from, 80)) << "\"";
}

// Report name -> the bytes it must hold.
using reportfiles = std::map<std::string, std::string>;

// What the current directory holds, briefly: each file as its size and a
// hash of its bytes, so that the test process stays small while the binary
// runs.
test::boardsnapshot digest() { return test::snapshot(".", {.bytes = false}); }

// The directory holds what `before` held, except the reports in
// `reports`, created or replaced with exactly those bytes; nothing else is
// created, changed or removed.
testing::AssertionResult onlyreports(const test::boardsnapshot& before,
                                     const reportfiles& reports) {
  const test::boardsnapshot after = test::snapshot(before.dir, before.what);
  std::string problems;
  std::set<std::string> written;
  for (const auto& [name, bytes] : reports) {
    written.insert(name);
    auto got = after.entries.find(name);
    if (got == after.entries.end()) {
      problems += "\n" + visible(name) + " was not written";
    } else if (got->second.type != test::boardentry::kind::file) {
      problems += "\n" + visible(name) + " is no file that can be read";
    } else if (auto same = samebytes(bytes, test::getfile(name)); !same) {
      problems += "\n" + visible(name) + ": " + same.message();
    }
  }
  if (const test::boardchanges others = test::compare(before, after).besides(written);
      !others.none()) {
    std::ostringstream text;
    text << others;
    problems += "\nbesides the reports, " + text.str();
  }
  if (problems.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << problems;
}

// What a case must end with, written with the fields' names; every field
// has an initializer, so that the ones a case leaves out raise no warning.
struct expectation {
  int status = 0;
  std::string console = kdone;  // behind the banner, LF line ends
  reportfiles reports{};        // the files the run creates or replaces
  size_t maxmb = 0;             // bound of the run's peak memory, release builds only
  std::string skip{};           // why the case cannot run here
  bool unprivileged = false;    // run as a user the system refuses (see rununprivileged)
};

struct hostilecase {
  const char* name;
  // Writes the case's files into the current (empty) directory.
  std::function<expectation()> make;
  std::vector<std::string> args{"EZYMAIL.LOG"};
};

void PrintTo(const hostilecase& c, std::ostream* os) { *os << c.name; }

void board(const std::string& log, const std::string& cfg, const std::string& areas) {
  putfile("EZYMAIL.LOG", log);
  putfile("ORVANTIS.CFG", cfg);
  putfile("MESSAGES.EZY", areas);
}

// A log with tag X in the window, and a board that reports it under W.
const std::string kxlog = kopen + "Tossed 3 msgs to X\r\nScanned 4 msgs from X\r\n";
void xboard() { board(kxlog, "W Worldnet\r\n", arearec("X", 'W')); }
expectation xreport() {
  return expectation{.status = 0, .reports = {{"WECHO.TXT", report("Worldnet", {{"X", 3, 4}})}}};
}
expectation emptyreport() {
  return expectation{.status = 0, .reports = {{"WECHO.TXT", report("Worldnet", {})}}};
}

// A file its owner may not read, for a run as a user without privileges:
// root reads it anyway.
expectation unreadable(const std::string& name, expectation e) {
  chmod(name.c_str(), 0);
  e.unprivileged = true;
  return e;
}

// A disk that is full: writes to /dev/full fail with ENOSPC. DOS cannot
// be handed that device (DOSBox's drive is a host directory); the
// WholeReports cases give it a full disk of its own.
std::string nofulldisk() {
  if (test::runtarget() == test::target::dos) return "DOS cannot be handed /dev/full";
  if (!fs::exists("/dev/full")) return "no /dev/full";
  return "";
}

// /proc/self/mem opens, and reading it from offset 0 fails with EIO: a
// file whose every read is an error. DOS has no such file (and DOSBox
// would read its own memory through a link to it).
const char* const kreaderror = "/proc/self/mem";
std::string noreaderror() {
  if (test::runtarget() == test::target::dos) return "DOS has no file whose reads fail";
  if (!fs::exists(kreaderror)) return "no /proc/self/mem";
  return "";
}
std::string readerrorlink(const std::string& name) {
  if (std::string why = noreaderror(); !why.empty()) return why;
  fs::create_symlink(kreaderror, name);
  return "";
}

// The networks of a list of 10 000 lines, the letters in turn; when `bad`
// is not 0, entry `bad` starts with a digit.
std::string tenthousand(std::map<char, std::string>* last, size_t bad = 0) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string cfg;
  for (size_t i = 0; i < 10000; ++i) {
    char letter = i + 1 == bad ? '1' : letters[i % letters.size()];
    std::string name = "Net" + std::to_string(i + 1);
    cfg.append(1, letter).append(" ").append(name).append("\r\n");
    if (last != nullptr) (*last)[letter] = name;
  }
  return cfg;
}

// Entries laid across the reader's block seams (every 256 KiB of raw bytes):
// seam j cuts the j-th entry j bytes after its start, inside the keyword,
// the count, the words or the tag; on odd seams a CR stands right at the
// cut. Returns the log; `in` and `out` get the counts of tag SEAM.
std::string acrossseams(int64_t* in, int64_t* out) {
  constexpr size_t seam = 256 * 1024;
  std::string log = kopen;
  *in = *out = 0;
  const std::string filler = "Packet 0000ABCD.PKT from 2:280/1 received\r\n";
  for (size_t j = 1; j <= 20; ++j) {
    while (log.size() + filler.size() + 32 <= j * seam) log += filler;
    log.append(j * seam - j - log.size(), ' ');
    bool tossed = j % 2 == 0;
    std::string entry = (tossed ? "Tossed " : "Scanned ") + std::to_string(j) + " msgs to SEAM";
    if (j % 2 == 1) entry.insert(j, "\r");
    log += entry + "\r\n";
    (tossed ? *in : *out) += static_cast<int64_t>(j);
  }
  return log;
}

const hostilecase kcases[] = {
    // Binary junk: every byte value, CR and NUL among them. A Ctrl-Z late in
    // the file ends it: the header and entry behind it are never read.
    {"JunkLog",
     [] {
       board(junk(kmb, 1) + "\x1A\r\n" + kopen + "Tossed 9 a b X\r\n" + junk(4096, 2, true),
             "W Worldnet\r\n", arearec("X", 'W'));
       return emptyreport();
     }},
    {"JunkAroundEntries",
     [] {
       board(junk(256 * 1024, 3) + "\n" + kopen + junk(256 * 1024, 4) + "\nTossed 3 a b X\n" +
                 junk(256 * 1024, 5) + "\r\nScanned 4 a b X\r\n" + junk(256 * 1024, 6) +
                 "\x1A\r\nTossed 100 a b X\r\n",
             "W Worldnet\r\n", arearec("X", 'W'));
       return xreport();
     }},
    {"JunkAreaFile",
     [] {
       board(kopen + "Tossed 3 a b JUNK.FREE.TAG\r\n", "W Worldnet\r\n",
             junk(1000 * 177 + 50, 7, true));
       return emptyreport();
     }},
    // One token of 50 MB, every piece of it ten hyphens: never a header, and
    // only a few bytes of it are ever kept.
    {"FiftyMegabyteToken",
     [] {
       std::string log;
       log.reserve(50 * kmb);
       while (log.size() < 50 * kmb) log += "----------";
       board(log, "W Worldnet\r\n", arearec("X", 'W'));
       return expectation{
           .status = 0, .reports = {{"WECHO.TXT", report("Worldnet", {})}}, .maxmb = 64};
     }},
    // A 50 MB tag is counted, kept whole, and matches no area: not even one
    // whose 30 bytes are its beginning. The entry behind it still counts.
    {"FiftyMegabyteTag",
     [] {
       board(kopen + "Tossed 5 a b " + std::string(50 * kmb, 'T') + "\r\nScanned 2 a b X\r\n",
             "W Worldnet\r\n", arearec(std::string(30, 'T'), 'W') + arearec("X", 'W'));
       // Memory: the tag, held twice at most, and little more.
       return expectation{.status = 0,
                          .reports = {{"WECHO.TXT", report("Worldnet", {{"X", 0, 2}})}},
                          .maxmb = 256};
     }},
    // A count of 50 MB of digits is read as it streams by.
    {"FiftyMegabyteCount",
     [] {
       board(kopen + "Tossed " + std::string(50 * kmb, '0') + "7 a b X\r\n", "W Worldnet\r\n",
             arearec("X", 'W'));
       return expectation{
           .status = 0, .reports = {{"WECHO.TXT", report("Worldnet", {{"X", 7, 0}})}}, .maxmb = 64};
     }},
    // A million distinct tags, all in one network: a million rows in first-met
    // order and their totals.
    {"MillionTags",
     [] {
       constexpr size_t n = 1000000;
       std::string log = kopen;
       log.reserve(n * 32);
       std::string areas;
       areas.reserve(n * 177);
       const std::string rec = arearec("T0000000", 'W');
       std::vector<row> rows(n);
       for (size_t i = 0; i < n; ++i) {
         char tag[16];
         std::snprintf(tag, sizeof tag, "T%07zu", (i * 7919) % n);  // a permutation of 0..n-1
         int64_t count = static_cast<int64_t>(i % 10);
         log.append(i % 3 == 0 ? "Scanned " : "Tossed ").append(std::to_string(count));
         log.append(" msgs to ").append(tag).append("\r\n");
         rows[i] = {tag, i % 3 == 0 ? 0 : count, i % 3 == 0 ? count : 0};
         areas += rec;
         areas.replace(areas.size() - 177 + 32, 8, tag);
       }
       board(log, "W Worldnet\r\n", areas);
       return expectation{
           .status = 0, .reports = {{"WECHO.TXT", report("Worldnet", rows)}}, .maxmb = 1024};
     }},
    // NUL bytes are tag bytes, matched and reported as they are.
    {"NulInTags",
     [] {
       board(kopen +
                 "Tossed 2 a b A\0B\r\nScanned 3 a b \0\r\nTossed 4\0 a b A\0B\r\n"s
                 "Tossed\0 9 a b A\0B\r\nTossed 1 a b A\r\n"s,
             "W Wor\0ldnet\r\n"s, arearec("A\0B"s, 'W') + arearec("\0"s, 'W') + arearec("A", 'W'));
       return expectation{
           .status = 0,
           .reports = {{"WECHO.TXT",
                        report("Wor\0ldnet"s, {{"A\0B"s, 6, 0}, {"\0"s, 0, 3}, {"A", 1, 0}})}}};
     }},
    {"PercentSignsInTagsAndNames",
     [] {
       board(kopen + "Tossed 2 a b %s%n%d\r\n", "W %n%s%x\r\n", arearec("%s%n%d", 'W'));
       return expectation{.status = 0,
                          .reports = {{"WECHO.TXT", report("%n%s%x", {{"%s%n%d", 2, 0}})}}};
     }},
    // CRs are dropped wherever they stand, runs of them across many blocks
    // included: the tag X, a megabyte of CRs and Y make the tag XY.
    {"CarriageReturnRuns",
     [] {
       board(kopen + "Tossed " + std::string(3 * kmb, '\r') + "3 a b X" + std::string(kmb, '\r') +
                 "Y\r\nScanned 4 a b XY\r\n",
             "W Worldnet\r\n", arearec("XY", 'W'));
       return expectation{.status = 0,
                          .reports = {{"WECHO.TXT", report("Worldnet", {{"XY", 3, 4}})}}};
     }},
    {"EntriesAcrossBlockSeams",
     [] {
       int64_t in = 0;
       int64_t out = 0;
       board(acrossseams(&in, &out), "W Worldnet\r\n", arearec("SEAM", 'W'));
       return expectation{.status = 0,
                          .reports = {{"WECHO.TXT", report("Worldnet", {{"SEAM", in, out}})}}};
     }},
    {"CtrlZAtTheStart",
     [] {
       board("\x1A" + kxlog, "W Worldnet\r\n", arearec("X", 'W'));
       return emptyreport();
     }},
    // MESSAGES.EZY: a short last record is ignored, an empty file gives no
    // groups, and a long one is read to its end.
    {"AreaFileOf176Bytes",
     [] {
       board(kxlog, "W Worldnet\r\n", arearec("X", 'W').substr(0, 176));
       return emptyreport();
     }},
    {"AreaFileEmpty",
     [] {
       board(kxlog, "W Worldnet\r\n", "");
       return emptyreport();
     }},
    // The area file is binary: Ctrl-Z and CR bytes in a record are data.
    {"AreaFileWithCtrlZAndCr",
     [] {
       std::string first = arearec("Q", 'W');
       for (size_t i = 0; i < first.size(); ++i) {
         if (first[i] == '\x5A') first[i] = i % 2 ? '\x1A' : '\r';
       }
       board(kxlog, "W Worldnet\r\n", first + arearec("X", 'W'));
       return xreport();
     }},
    {"AreaFileOf100000Records",
     [] {
       std::string areas;
       areas.reserve(100000 * 177);
       for (size_t i = 0; i < 100000; ++i) {
         if (i == 0) {
           areas += arearec("Y", 'W');
         } else if (i == 50000) {
           areas += arearec("Y", 'F');  // a later record for Y overwrites its group
         } else if (i == 99999) {
           areas += arearec("X", 'W');
         } else {
           areas += arearec("Z" + std::to_string(i), 'W');
         }
       }
       board(kxlog + "Tossed 6 a b Y\r\n", "W Worldnet\r\nF Fidonet\r\n", areas);
       return expectation{.status = 0,
                          .reports = {{"WECHO.TXT", report("Worldnet", {{"X", 3, 4}})},
                                      {"FECHO.TXT", report("Fidonet", {{"Y", 6, 0}})}}};
     }},
    // ORVANTIS.CFG: 10 000 networks; a letter's report is that of its last
    // network.
    {"TenThousandNetworks",
     [] {
       std::map<char, std::string> last;
       board(kxlog, tenthousand(&last), arearec("X", 'W'));
       expectation e;
       for (const auto& [letter, name] : last) {
         char group = letter;
         std::string net = name;
         if (test::foldsnames()) {
           // aECHO.TXT is AECHO.TXT, which the A lines (first in the list)
           // create: it holds the report of the later of the two networks
           // ("NetN" is on line N).
           if (std::islower(static_cast<unsigned char>(letter))) continue;
           auto low =
               last.find(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
           if (low != last.end() && std::stoi(low->second.substr(3)) > std::stoi(name.substr(3))) {
             group = low->first;
             net = low->second;
           }
         }
         e.reports[std::string(1, letter) + "ECHO.TXT"] =
             report(net, group == 'W' ? std::vector<row>{{"X", 3, 4}} : std::vector<row>{});
       }
       return e;
     }},
    {"TenThousandLinesBadNearTheEnd",
     [] {
       board(kxlog, tenthousand(nullptr, 9999), arearec("X", 'W'));
       return expectation{.status = 2,
                          .console = kreading + kformathelp + "The error was in line 9999\n\n"};
     }},
    {"MegabyteNetworkName",
     [] {
       std::string name(kmb, '\0');
       for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>(0x21 + i % 0xDE);
       board(kxlog, "W " + name + "\r\n", arearec("X", 'W'));
       return expectation{.status = 0, .reports = {{"WECHO.TXT", report(name, {{"X", 3, 4}})}}};
     }},
    // The log name is only a name: no options but --help, -h, --version
    // and --check, no "-" for standard input, and one too long for the
    // system is a log that cannot be opened.
    {"LogNamedLikeAnOption",
     [] {
       xboard();
       return expectation{.status = 2, .console = logerror("--verbose")};
     },
     {"--verbose"}},
    {"LogNamedDash",
     [] {
       xboard();
       return expectation{.status = 2, .console = logerror("-")};
     },
     {"-"}},
    {"LogNameTooLong",
     [] {
       xboard();
       std::string skip;
       if (test::runtarget() == test::target::windows) {
         skip = "a command line of 100 000 bytes is beyond Windows' 32 767 characters";
       }
       return expectation{.status = 2, .console = logerror(std::string(100000, 'n')), .skip = skip};
     },
     {std::string(100000, 'n')}},
    // Within the command line of Windows, beyond any file name's length.
    {"LogNameTooLongForAnyName",
     [] {
       xboard();
       return expectation{.status = 2, .console = logerror(std::string(30000, 'n'))};
     },
     {std::string(30000, 'n')}},
    // Directories where files belong count as files that cannot be opened.
    {"LogIsDirectory",
     [] {
       xboard();
       fs::create_directory("LOGDIR");
       return expectation{.status = 2, .console = logerror("LOGDIR")};
     },
     {"LOGDIR"}},
    {"NetworkListIsDirectory",
     [] {
       xboard();
       fs::remove("ORVANTIS.CFG");
       fs::create_directory("ORVANTIS.CFG");
       return expectation{.status = 2, .console = kcfgerror};
     }},
    {"AreaFileIsDirectory",
     [] {
       xboard();
       fs::remove("MESSAGES.EZY");
       fs::create_directory("MESSAGES.EZY");
       return expectation{.status = 2, .console = kmsgerror};
     }},
    // Reports that cannot be created or written out: the ones before stay,
    // the ones behind are not written.
    {"ReportNameIsDirectory",
     [] {
       board(kxlog, "F Fidonet\r\nW Worldnet\r\nV Vnet\r\n", arearec("X", 'W'));
       fs::create_directory("WECHO.TXT");
       return expectation{.status = 2,
                          .console = kreading + "Can't open WECHO.TXT!\n",
                          .reports = {{"FECHO.TXT", report("Fidonet", {})}}};
     }},
    {"ReportOnFullDisk",
     [] {
       board(kxlog, "F Fidonet\r\nW Worldnet\r\nV Vnet\r\n", arearec("X", 'W'));
       if (std::string why = nofulldisk(); !why.empty()) return expectation{.skip = why};
       fs::create_symlink("/dev/full", "WECHO.TXT");
       return expectation{.status = 2,
                          .console = kreading + "Error writing WECHO.TXT!\n",
                          .reports = {{"FECHO.TXT", report("Fidonet", {})}}};
     }},
    // Files that exist but cannot be read.
    {"UnreadableLog",
     [] {
       xboard();
       return unreadable("EZYMAIL.LOG",
                         expectation{.status = 2, .console = logerror("EZYMAIL.LOG")});
     }},
    {"UnreadableNetworkList",
     [] {
       xboard();
       return unreadable("ORVANTIS.CFG", expectation{.status = 2, .console = kcfgerror});
     }},
    {"UnreadableAreaFile",
     [] {
       xboard();
       return unreadable("MESSAGES.EZY", expectation{.status = 2, .console = kmsgerror});
     }},
    // A read error ends a file as its end does: the log tallies nothing, the
    // network list has no networks, the area file gives no groups.
    {"ReadErrorInTheLog",
     [] {
       xboard();
       expectation e = emptyreport();
       e.skip = noreaderror();
       return e;
     },
     {kreaderror}},
    {"ReadErrorInTheNetworkList",
     [] {
       board(kxlog, "", arearec("X", 'W'));
       fs::remove("ORVANTIS.CFG");
       return expectation{.status = 0, .skip = readerrorlink("ORVANTIS.CFG")};
     }},
    {"ReadErrorInTheAreaFile",
     [] {
       board(kxlog, "W Worldnet\r\n", "");
       fs::remove("MESSAGES.EZY");
       expectation e = emptyreport();
       e.skip = readerrorlink("MESSAGES.EZY");
       return e;
     }},
};

class Hostile : public testing::TestWithParam<hostilecase> {};

TEST_P(Hostile, EndsWithTheRightReportsOrItsMessage) {
  const hostilecase& c = GetParam();
  test::scopeddir dir;
  expectation want = c.make();
  if (!want.skip.empty()) GTEST_SKIP() << want.skip;
  if (std::string why = test::cannotcarry(c.args, kenv); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> env = kenv;
  if (test::runtarget() == test::target::dos && want.maxmb != 0) {
    // A run of bounded memory fits in DOSBox's default 16 MB, swapping
    // off; a case allowed more than 64 MB holds more than DOS gives (63 MB
    // at most in DOSBox).
    if (want.maxmb > 64) {
      GTEST_SKIP() << "a case of up to " << want.maxmb << " MB, beyond the memory of DOS";
    }
    env.push_back("ORVANTIS_DOSBOX_MEMSIZE=16");
  }
  if (want.unprivileged) {
    if (std::string why = test::cannotrununprivileged(); !why.empty()) GTEST_SKIP() << why;
  }
  const test::boardsnapshot before = digest();
  const test::runresult m = want.unprivileged ? test::rununprivileged(c.args, ktoday, env)
                                              : test::runmeasured(c.args, ktoday, env);
  EXPECT_EQ(want.status, m.status);
  EXPECT_EQ(showcrlf(kbanner + dos(want.console)), showcrlf(m.out));
  EXPECT_TRUE(onlyreports(before, want.reports));
  RecordProperty("peak_kb", std::to_string(m.maxrsskb));
  if (want.maxmb != 0 && !ksanitized && test::runtarget() != test::target::dos) {
    EXPECT_LE(m.maxrsskb, static_cast<long>(want.maxmb * 1024)) << "peak memory in KB";
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, testing::ValuesIn(kcases),
                         [](const testing::TestParamInfo<hostilecase>& info) {
                           return std::string(info.param.name);
                         });

// The table keeps a 50 MB tag whole (no area can match it, so no report
// shows it).
TEST(HostileTally, FiftyMegabyteTagIsKeptWhole) {
  std::string big(50 * kmb, 'T');
  std::string log = kopen + "Tossed 5 a b " + big + "\r\nTossed 1 a b " + big + "\r\n";
  memsource src(log);
  dosreader r(src);
  echotags t;
  tallylog(r, ktoday, t);
  ASSERT_EQ(1u, t.numoftags());
  EXPECT_TRUE(t.tag(1) == big);
  EXPECT_EQ(6, t.numtag(1));
}

// Running out of memory ends the run with its message and status 2. The
// address space of the run is cut to 32 MB, and a 40 MB tag does not fit.
// Under a launcher (Wine, which reserves far more address space than it
// uses) the cut is to 32 MB of data, the private writable memory that holds
// the program's heap.
TEST(HostileMemory, OutOfMemoryEndsWithItsMessage) {
  if (ksanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  test::scopeddir dir;
  // A header of the year 9999 opens the window whatever today is.
  board("---------- 1 Jan 9999\r\nTossed 5 a b " + std::string(40 * kmb, 'T') + "\r\n",
        "W Worldnet\r\n", arearec("X", 'W'));
  const test::boardsnapshot before = digest();
  const test::runresult r = test::runlimited({"EZYMAIL.LOG"}, 32 * kmb);
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(showcrlf(kbanner + "Not enough memory! Orvantis Aborted!\r\n"), showcrlf(r.out));
  EXPECT_TRUE(onlyreports(before, {}));
}

// A board of DOS's size fits in 16 MB, DOSBox's default memory (on DOS
// with swapping off): 1 500 areas in two networks and a week of 4 000 tags,
// 2 500 of them in no area.
TEST(HostileMemory, BoardOf1500AreasFitsIn16Megabytes) {
  if (ksanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  if (test::runtarget() == test::target::windows) {
    GTEST_SKIP() << "Wine itself does not start in 16 MB of data";
  }
  test::scopeddir dir;
  std::string log = kopen;
  std::string areas;
  std::vector<row> worldnet;
  std::vector<row> fidonet;
  for (int i = 0; i < 4000; ++i) {
    const std::string tag = "AREA" + std::to_string(i) + ".ECHO";
    const row r{tag, i % 7 + 1, i % 5};
    log += "Tossed " + std::to_string(r.in) + " msgs to " + tag + "\r\n";
    log += "Scanned " + std::to_string(r.out) + " msgs from " + tag + "\r\n";
    if (i < 1500) {
      areas += arearec(tag, i % 2 ? 'W' : 'F');
      (i % 2 ? worldnet : fidonet).push_back(r);
    }
  }
  board(log, "W Worldnet\r\nF Fidonet\r\n", areas);
  const test::boardsnapshot before = digest();
  const test::runresult r = test::runlimited({"EZYMAIL.LOG"}, 16 * kmb, ktoday, kenv);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(showcrlf(kbanner + dos(kdone)), showcrlf(r.out));
  EXPECT_TRUE(onlyreports(before, {{"WECHO.TXT", report("Worldnet", worldnet)},
                                   {"FECHO.TXT", report("Fidonet", fidonet)}}));
}

// A run changes no file but its reports: on success and on every error path,
// every input and every other file of the directory keeps its bytes (and
// its modification time), and only the expected reports are created or
// replaced.
struct pathcase {
  const char* name;
  std::function<std::string()> change;  // the board's twist; a skip reason or ""
  std::vector<std::string> args;
  int status;
  std::set<std::string> written;
};

void PrintTo(const pathcase& c, std::ostream* os) { *os << c.name; }

const pathcase kpathcases[] = {
    {"Success", [] { return ""s; }, {"EZYMAIL.LOG"}, 0, {"FECHO.TXT", "WECHO.TXT"}},
    {"LogThroughALink", [] { return ""s; }, {"LATEST.LOG"}, 0, {"FECHO.TXT", "WECHO.TXT"}},
    {"NoArgument", [] { return ""s; }, {}, 1, {}},
    {"TwoArguments", [] { return ""s; }, {"EZYMAIL.LOG", "WECHO.TXT"}, 1, {}},
    {"LogMissing", [] { return ""s; }, {"NOPE.LOG"}, 2, {}},
    {"NetworkListMissing",
     [] {
       fs::remove("ORVANTIS.CFG");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     2,
     {}},
    {"NetworkListMalformed",
     [] {
       putfile("ORVANTIS.CFG", "F Fidonet\r\n\r\nW Worldnet\r\n");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     2,
     {}},
    {"AreaFileMissing",
     [] {
       fs::remove("MESSAGES.EZY");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     2,
     {}},
    {"ReportCannotBeCreated",
     [] {
       fs::remove("WECHO.TXT");
       fs::create_directory("WECHO.TXT");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     2,
     {"FECHO.TXT"}},
    {"ReportCannotBeWritten",
     [] {
       if (std::string why = nofulldisk(); !why.empty()) return why;
       fs::remove("WECHO.TXT");
       fs::create_symlink("/dev/full", "WECHO.TXT");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     2,
     {"FECHO.TXT"}},
};

// Posting writes packets into its inbound only; bad settings, read once
// the reports are written, leave them.
const pathcase kpostcases[] = {
    {"PostedIntoTheInbound",
     [] {
       fs::create_directory("INBOUND");
       putfile("ORVPOST.CFG", "Inbound INBOUND\r\nAddress 1:2/3\r\nArea W NET.STATS\r\n");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     0,
     {"FECHO.TXT", "WECHO.TXT"}},
    {"PostingSettingsBad",
     [] {
       putfile("ORVPOST.CFG", "Inbound ARCHIVE\r\nAddress 1:2/3\r\nArea X NET.STATS\r\n");
       return ""s;
     },
     {"EZYMAIL.LOG"},
     2,
     {"FECHO.TXT", "WECHO.TXT"}},
};

class NoFileChanged : public testing::TestWithParam<pathcase> {};

TEST_P(NoFileChanged, ButTheReports) {
  const pathcase& c = GetParam();
  test::scopeddir dir;
  putfile("EZYMAIL.LOG", dos("---------- 14 Jan 1993\nTossed 12 msgs to FIDO.SYSOP\n"
                             "Scanned 7 msgs from NET.CHAT\n"));
  putfile("ORVANTIS.CFG", dos("F Fidonet\nW Worldnet\n"));
  putfile("MESSAGES.EZY", arearec("FIDO.SYSOP", 'F') + arearec("NET.CHAT", 'W'));
  putfile("WECHO.TXT", "last week's report\r\n");
  putfile("XECHO.TXT", "report of a network no longer listed\r\n");
  putfile("NOTES.TXT", junk(1000, 9, true));
  fs::create_directory("ARCHIVE");
  putfile("ARCHIVE/OLD.LOG", "kept\r\n");
  fs::create_symlink("EZYMAIL.LOG", "LATEST.LOG");
  if (std::string why = c.change(); !why.empty()) GTEST_SKIP() << why;
  // Every file below the directory with its bytes and its write time.
  const test::boardsnapshot before = test::snapshot(".", {.times = true});
  test::runresult r = test::runbinary(c.args, ktoday, kenv);
  EXPECT_EQ(c.status, r.status) << showcrlf(r.out);
  const test::boardchanges changes = test::changessince(before);
  std::set<std::string> changed = changes.changed;
  // Packets go into INBOUND alone (a file anywhere else is in `changed`),
  // and whole.
  size_t packets = 0;
  for (const std::string& name : changes.created) {
    if (!name.starts_with("INBOUND/")) {
      changed.insert(name);
      continue;
    }
    const std::string packet = name.substr(std::string_view("INBOUND/").size());
    EXPECT_TRUE(packet.size() == 12 && packet.ends_with(".PKT")) << name;
    ++packets;
  }
  for (const std::string& name : changes.removed) changed.insert(name + " (removed)");
  EXPECT_EQ(c.written, changed);
  if (before.entries.contains("INBOUND")) {
    EXPECT_EQ(c.status == 0 ? 1u : 0u, packets);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, NoFileChanged, testing::ValuesIn(kpathcases),
                         [](const testing::TestParamInfo<pathcase>& info) {
                           return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Posting, NoFileChanged, testing::ValuesIn(kpostcases),
                         [](const testing::TestParamInfo<pathcase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orv
