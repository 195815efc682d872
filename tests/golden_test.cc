// Whole-program golden tests: every folder of tests/golden is a board
// directory and what one run in it must leave behind.
//
//   case.txt         the run: "today D-M-YYYY", "args A B ...", any number of
//                    "env NAME=value" and "mkdir NAME" lines; '#' comments
//   areas.txt        the areas of MESSAGES.EZY, one a line: echo tag and group
//                    letter; without it the board has no MESSAGES.EZY. They
//                    are Ezycom 1.02's 177-byte records, or Ezycom 1.10's
//                    272-byte ones when a line "records 272" comes first
//   anything else    copied into the board directory as it is (EZYMAIL.LOG,
//                    ORVANTIS.CFG, CONFIG.EZY, an old report ...)
//   expected/        console.txt (standard output, byte for byte), status.txt
//                    (the exit status), and every report file the run writes
//
// The run must print exactly console.txt, end with the status, leave every
// report of expected/ byte for byte, and create or change no other file.
// Expected files are written for the default build settings; another
// telephone number or board name set at build time is put in their place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "fixtures.h"
#include "testutil.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::showcrlf;

const fs::path kcases = fs::path(ORVANTIS_SOURCE_DIR) / "tests" / "golden";

struct goldenrun {
  date today;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<std::string> dirs;
};

goldenrun readcase(const fs::path& file) {
  goldenrun run;
  std::istringstream in(test::getfile(file.string()));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "today") {
      long long d = 0, m = 0, y = 0;
      if (std::sscanf(rest.c_str(), "%lld-%lld-%lld", &d, &m, &y) != 3) {
        ADD_FAILURE() << file << ": bad date " << rest;
      }
      run.today = {d, m, y};
    } else if (key == "args") {
      std::istringstream words(rest);
      for (std::string w; words >> w;) run.args.push_back(w);
    } else if (key == "env") {
      run.env.push_back(rest);
    } else if (key == "mkdir") {
      run.dirs.push_back(rest);
    } else {
      ADD_FAILURE() << file << ": unknown line " << line;
    }
  }
  if (run.today.year == 0) ADD_FAILURE() << file << ": no date";
  return run;
}

// MESSAGES.EZY from the readable area list.
std::string messagesfrom(const fs::path& file) {
  std::string ezy;
  ezy::arealayout layout = ezy::arealayout::ezy102;
  bool first = true;
  std::istringstream in(test::getfile(file.string()));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (first && line == "records 272") {
      layout = ezy::arealayout::ezy110;
      first = false;
      continue;
    }
    first = false;
    std::istringstream fields(line);
    std::string tag, group;
    if (!(fields >> tag >> group) || group.size() != 1) {
      ADD_FAILURE() << file << ": bad area line " << line;
      continue;
    }
    ezy += test::arearec(layout, tag, group[0]);
  }
  return ezy;
}

void replaceall(std::string& s, const std::string& from, const std::string& to) {
  if (from == to) return;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// Expected text for this build's telephone number and default board name.
std::string forthisbuild(std::string s) {
  replaceall(s, "Call Quillhouse on +1-555-0100 ", "Call Quillhouse on " ORVANTIS_PHONE " ");
  replaceall(s, " Echomail Statistics for Ezycom BBS \r\n",
             " Echomail Statistics for " ORVANTIS_BOARD " \r\n");
  return s;
}

std::vector<std::string> casenames(const fs::path& cases = kcases) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(cases, ec)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the case of folder `src` and checks what it must leave.
void rungolden(const fs::path& src) {
  const goldenrun run = readcase(src / "case.txt");
  if (std::string why = test::cannotfake(run.today); !why.empty()) GTEST_SKIP() << why;
  const fs::path expected = src / "expected";
  // An empty ORVANTIS_BOARD or ORVANTIS_PHONE stands for an unset one,
  // whatever the caller's environment holds; the case may set them.
  std::vector<std::string> env{"ORVANTIS_BOARD=", "ORVANTIS_PHONE="};
  env.insert(env.end(), run.env.begin(), run.env.end());
  if (std::string why = test::cannotcarry(run.args, env); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> names = run.dirs;
  for (const fs::path& dir : {src, expected}) {
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  }
  for (const auto& name : names) {
    if (name == "case.txt" || name == "areas.txt" || name == "console.txt" ||
        name == "status.txt" || name == "expected") {
      continue;
    }
    if (std::string why = test::cannotname(name); !why.empty()) GTEST_SKIP() << why;
  }
  if (std::string why = test::cannotholdtogether(names); !why.empty()) GTEST_SKIP() << why;

  test::scopeddir board;
  for (const auto& e : fs::directory_iterator(src)) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "case.txt" || name == "areas.txt") continue;
    fs::copy_file(e.path(), board.path() / name);
  }
  if (fs::exists(src / "areas.txt")) test::putfile("MESSAGES.EZY", messagesfrom(src / "areas.txt"));
  for (const auto& d : run.dirs) fs::create_directory(d);
  const test::boardsnapshot before = test::snapshot();

  test::runresult r = test::runbinary(run.args, run.today, env);

  EXPECT_EQ(std::stoi(test::getfile((expected / "status.txt").string())), r.status);
  EXPECT_EQ(showcrlf(test::getfile((expected / "console.txt").string())), showcrlf(r.out));

  std::map<std::string, std::string> reports;
  for (const auto& e : fs::directory_iterator(expected)) {
    std::string name = e.path().filename().string();
    if (name == "console.txt" || name == "status.txt") continue;
    // DOS gives the files it creates upper-case names.
    if (test::runtarget() == test::target::dos && before.entries.count(name) == 0) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    reports[name] = forthisbuild(test::getfile(e.path().string()));
  }
  const test::boardsnapshot after = test::snapshot();
  for (const auto& [name, bytes] : reports) {
    auto it = after.entries.find(name);
    if (it == after.entries.end() || it->second.type != test::boardentry::kind::file) {
      ADD_FAILURE() << name << " is missing";
    } else {
      EXPECT_EQ(showcrlf(bytes), showcrlf(it->second.content)) << name;
    }
  }
  // Every other file is as it was.
  std::set<std::string> written;
  for (const auto& [name, bytes] : reports) written.insert(name);
  const test::boardchanges others = test::compare(before, after).besides(written);
  EXPECT_TRUE(others.none()) << others;
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, Run) { rungolden(kcases / GetParam()); }

// The accounts of `orvantis --check`: folders as those of tests/golden,
// whose expected/ holds console.txt and status.txt only, since a check
// writes nothing; every file of the board stays as it was.
const fs::path kcheckcases = fs::path(ORVANTIS_SOURCE_DIR) / "tests" / "golden-check";

class CheckGolden : public testing::TestWithParam<std::string> {};

TEST_P(CheckGolden, Account) { rungolden(kcheckcases / GetParam()); }

std::string testname(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(casenames()), testname);
INSTANTIATE_TEST_SUITE_P(Cases, CheckGolden, testing::ValuesIn(casenames(kcheckcases)), testname);

TEST(GoldenCases, AreAllThere) {
  std::vector<std::string> names = casenames();
  for (const char* name : {"worked-example", "empty-network", "name-lengths", "long-tag",
                           "no-networks", "duplicate-letters", "missing-messages", "missing-config",
                           "bad-config", "other-group", "report-is-directory", "ezycom-2.00",
                           "ezycom-1.02", "ezycom-1.48-without-config", "phone-setting"}) {
    EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name;
  }
}

}  // namespace
}  // namespace orv
