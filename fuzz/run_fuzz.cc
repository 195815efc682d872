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
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dostext.h"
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

// The board directory, made on first use and removed when the process ends.
class boarddir {
 public:
  boarddir() {
    std::string templ = (fs::temp_directory_path() / "orvfuzz.XXXXXX").string();
    FUZZCHECK(mkdtemp(templ.data()) != nullptr);
    path_ = templ;
  }
  ~boarddir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  boarddir(const boarddir&) = delete;
  boarddir& operator=(const boarddir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Enters `dir` for the lifetime of the object, then goes back.
class inside {
 public:
  explicit inside(const fs::path& dir) : back_(open(".", O_RDONLY | O_DIRECTORY)) {
    FUZZCHECK(back_ >= 0);
    FUZZCHECK(chdir(dir.c_str()) == 0);
  }
  ~inside() {
    FUZZCHECK(fchdir(back_) == 0);
    close(back_);
  }
  inside(const inside&) = delete;
  inside& operator=(const inside&) = delete;

 private:
  int back_;
};

void putfile(const char* name, std::string_view bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  FUZZCHECK(f.good());
}

std::string getfile(const fs::path& name) {
  std::ifstream f(name, std::ios::binary);
  FUZZCHECK(f.good());
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool isreportname(const std::string& name) {
  return name.size() == 9 && isletter(static_cast<unsigned char>(name[0])) &&
         name.compare(1, std::string::npos, "ECHO.TXT") == 0;
}

// The entries of a directory, gathered before any is removed.
std::vector<fs::directory_entry> entries(const fs::path& dir = ".") {
  return {fs::directory_iterator(dir), fs::directory_iterator()};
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
// lines are cut as the program cuts them: CRs dropped, a Ctrl-Z ends the
// file, the keyword is the first word after white space, in any case.
std::string pinned(std::string_view cfg) {
  std::string text;
  for (char c : cfg) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + at, nl - at);
    size_t b = 0;
    while (b < line.size() && isblankbyte(static_cast<unsigned char>(line[b]))) ++b;
    size_t e = b;
    while (e < line.size() && !isblankbyte(static_cast<unsigned char>(line[e]))) ++e;
    std::string word(line.substr(b, e - b));
    for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (word == "INBOUND") {
      out += "Inbound ";
      out += inboundname;
    } else {
      out += line;
    }
    out += '\n';
    at = nl + 1;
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
  static boarddir board;
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  const date today = in.today();
  std::array<part, numparts> parts = split(in.rest());
  const char* names[numparts] = {logname, cfgname, msgname, ezycfgname, postname};
  const std::string post = pinned(parts[4].bytes);
  parts[4].bytes = post;

  inside here(board.path());
  for (const auto& e : entries()) fs::remove_all(e.path());
  for (size_t i = 0; i < numparts; ++i) {
    if (parts[i].present) putfile(names[i], parts[i].bytes);
  }
  fs::create_directory(inboundname);

  std::string console;
  doswriter con(&console);
  runcontext ctx;
  ctx.args = {logname};
  ctx.today = today;
  // Noon of some day, and an offset known on odd days only.
  ctx.now = static_cast<int64_t>(today.year * 372 + today.mon * 31 + today.day) * 86400 + 43200;
  ctx.time = {12, 0, 0};
  if (today.day % 2 == 1) ctx.utcoffset = static_cast<int>(today.mon * 60 - 420);
  ctx.console = &con;
  int status = run(ctx);
  FUZZCHECK(status == 0 || status == 1 || status == 2);
  if (status == 0) {
    constexpr std::string_view done = "ORVANTIS 1.1 finished...\r\n";
    FUZZCHECK(console.size() >= done.size() &&
              console.compare(console.size() - done.size(), done.size(), done) == 0);
  }

  // The inputs are as they were; anything else is a report, removed here.
  int found = 0;
  for (const auto& e : entries()) {
    std::string name = e.path().filename().string();
    int which = -1;
    for (size_t i = 0; i < numparts; ++i) {
      if (parts[i].present && name == names[i]) which = static_cast<int>(i);
    }
    if (name == inboundname) {
      FUZZCHECK(e.is_directory() && !e.is_symlink());
      // Whole packets only: a header, messages, and the two NULs of the end.
      for (const auto& pkt : entries(e.path())) {
        FUZZCHECK(pkt.is_regular_file() && ispacketname(pkt.path().filename().string()));
        const std::string bytes = getfile(pkt.path());
        FUZZCHECK(bytes.size() >= 60 && bytes.compare(bytes.size() - 2, 2, "\0\0", 2) == 0);
      }
      fs::remove_all(e.path());
      continue;
    }
    FUZZCHECK(e.is_regular_file() && !e.is_symlink());
    if (which >= 0) {
      FUZZCHECK(getfile(e.path()) == parts[which].bytes);
      ++found;
    } else {
      FUZZCHECK(isreportname(name));
      fs::remove(e.path());
    }
  }
  int written = 0;
  for (const auto& p : parts) written += p.present ? 1 : 0;
  FUZZCHECK(found == written);
  return 0;
}
