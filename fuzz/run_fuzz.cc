// A whole run in-process, in a board directory of its own.
//
// Input: three bytes for today (day 1-31, month 1-12, year 1980-2235), then
// the log, ORVANTIS.CFG, MESSAGES.EZY, CONFIG.EZY and ORVPOST.CFG, the five
// parted by a line "====". Missing parts are missing files. Every Inbound
// line of ORVPOST.CFG, as the program reads its lines, is made
// "Inbound INBOUND", a directory of the board, so that packets stay in
// it. Each run must end with status 0, 1 or 2, leave the input files as
// they were and create nothing but reports and whole packets (no
// temporary file), which are removed before the next input.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles.h"
#include "dostext.h"
#include "doswriter.h"
#include "fuzzing.h"
#include "orvantis.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr std::string_view marker = "\n====\n";
constexpr const char* logname = "LOG";
constexpr const char* cfgname = "ORVANTIS.CFG";
constexpr const char* msgname = "MESSAGES.EZY";
constexpr const char* ezycfgname = "CONFIG.EZY";
constexpr const char* postname = "ORVPOST.CFG";
constexpr const char* inboundname = "INBOUND";
constexpr size_t numparts = 5;

bool isreportname(const std::string& name) {
  return name.size() == 9 && isletter(static_cast<unsigned char>(name[0])) &&
         name.compare(1, std::string::npos, "ECHO.TXT") == 0;
}

// An input file, or its absence.
struct part {
  std::string_view bytes;
  bool present = false;
};

// Parts `r` at the first three markers; the last part takes all the rest.
std::array<part, numparts> split(std::string_view r) {
  std::array<part, numparts> parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i].present = true;
    size_t at = i + 1 == parts.size() ? std::string_view::npos : r.find(marker);
    if (at == std::string_view::npos) {
      parts[i].bytes = r;
      break;
    }
    parts[i].bytes = r.substr(0, at);
    r.remove_prefix(at + marker.size());
  }
  return parts;
}

// ORVPOST.CFG with every Inbound line pinned to the board's INBOUND. The
// lines are those the program reads, through the same DOS text reader; the
// keyword is the first word after white space, in any case.
std::string pinned(std::string_view cfg) {
  memsource src(cfg);
  dosreader in(src);
  std::string out;
  for (std::string line; in.line(line);) {
    size_t b = 0;
    while (b < line.size() && isblankbyte(static_cast<unsigned char>(line[b]))) ++b;
    size_t e = b;
    while (e < line.size() && !isblankbyte(static_cast<unsigned char>(line[e]))) ++e;
    std::string word = line.substr(b, e - b);
    for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (word == "INBOUND") {
      out += "Inbound ";
      out += inboundname;
    } else {
      out += line;
    }
    out += '\n';
  }
  return out;
}

bool ispacketname(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, ".PKT") != 0) return false;
  for (size_t i = 0; i < 8; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The board directory, made on first use and removed when the process
  // ends; it is entered for each input only, so that libFuzzer's own files
  // never land in it.
  static test::scratchdir board("orvfuzz");
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  const date today = in.today();
  std::array<part, numparts> parts = split(in.rest());
  const char* names[numparts] = {logname, cfgname, msgname, ezycfgname, postname};
  const std::string post = pinned(parts[4].bytes);
  parts[4].bytes = post;

  test::insidedir here(board.path());
  // What the last input left: its inputs, reports and packets.
  for (const auto& e : std::vector<fs::directory_entry>(fs::directory_iterator("."), {})) {
    fs::remove_all(e.path());
  }
  for (size_t i = 0; i < numparts; ++i) {
    if (parts[i].present) test::putfile(names[i], parts[i].bytes);
  }
  fs::create_directory(inboundname);
  const test::boardsnapshot before = test::snapshot();

  std::string console;
  doswriter con(&console);
  runcontext ctx;
  ctx.args = {logname};
  ctx.clock.today = today;
  // Noon of some day, and an offset known on odd days only.
  ctx.clock.now =
      static_cast<int64_t>(today.year * 372 + today.mon * 31 + today.day) * 86400 + 43200;
  ctx.clock.time = {12, 0, 0};
  if (today.day % 2 == 1) ctx.clock.utcoffset = static_cast<int>(today.mon * 60 - 420);
  ctx.console = &con;
  int status = run(ctx);
  FUZZCHECK(status == 0 || status == 1 || status == 2);
  if (status == 0) {
    constexpr std::string_view done = "ORVANTIS 1.1 finished...\r\n";
    FUZZCHECK(console.size() >= done.size() &&
              console.compare(console.size() - done.size(), done.size(), done) == 0);
  }

  // The inputs and INBOUND are as they were; anything else is a report or
  // a packet.
  const test::boardsnapshot after = test::snapshot();
  const test::boardchanges changes = test::compare(before, after);
  FUZZCHECK(changes.changed.empty() && changes.removed.empty());
  const std::string inbound = std::string(inboundname) + "/";
  for (const std::string& name : changes.created) {
    const test::boardentry& e = after.entries.at(name);
    FUZZCHECK(e.type == test::boardentry::kind::file);
    if (name.starts_with(inbound)) {
      // Whole packets only: a header, messages, and the two NULs of the end.
      FUZZCHECK(ispacketname(name.substr(inbound.size())));
      FUZZCHECK(e.content.size() >= 60 &&
                e.content.compare(e.content.size() - 2, 2, "\0\0", 2) == 0);
    } else {
      FUZZCHECK(isreportname(name));
    }
  }
  return 0;
}
