// mkboard: writes the files of a demo Ezycom board into the current
// directory, for ORVANTIS to make its weekly reports from.
//
//   mkboard AREAS [YYYY-MM-DD]
//   mkboard --help
//
// AREAS lists the message areas, one a line: echo tag, group letter, the
// messages a day the area sees, and the area's name (blank lines and lines
// starting with '#' are skipped). From it mkboard writes
//   MESSAGES.EZY  one 177-byte Ezycom area record per area, in list order;
//   EZYMAIL.LOG   an Ezymail-style log of ten days ending on the date given
//                 (today by default), DOS text with CR LF line ends: a date
//                 header a day, then toss and scan runs with "Tossed" and
//                 "Scanned" lines, packets and other chatter. Its first three
//                 days lie before ORVANTIS's seven-day window.
// The same list and date always give the same files.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../bench/ezylog.h"
#include "ezy/messages.h"

namespace {

namespace field = orv::ezy::messagefield;
namespace chr = std::chrono;

struct area {
  std::string tag;
  char group = 0;
  int perday = 0;
  std::string name;
};

constexpr const char* usage = "Usage: mkboard AREAS [YYYY-MM-DD]\n";

constexpr const char* helptext =
    "Usage: mkboard AREAS [YYYY-MM-DD]\n"
    "\n"
    "Writes a demo Ezycom board into the current directory for ORVANTIS:\n"
    "MESSAGES.EZY, one area record (Ezycom 1.02, 177 bytes) per line of AREAS,\n"
    "and EZYMAIL.LOG, an Ezymail log of ten days ending on the date given\n"
    "(default today), DOS text. The same list and date give the same files.\n"
    "\n"
    "AREAS lists one area a line: echo tag (at most 30 bytes), group letter,\n"
    "messages a day, and the area's name; blank lines and lines starting with\n"
    "# are skipped (see demo/areas.txt). ORVANTIS.CFG is not written: copy\n"
    "demo/ORVANTIS.CFG beside the files, then run: orvantis EZYMAIL.LOG\n"
    "\n"
    "Exit status: 0 done; 1 wrong command line; 2 AREAS unreadable or\n"
    "malformed, or a file could not be written. An AREAS file named like an\n"
    "option is given with its directory: mkboard ./--help\n";

bool readareas(const std::string& path, std::vector<area>& out) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "mkboard: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    area a;
    std::string group;
    bool ok = static_cast<bool>(fields >> a.tag >> group >> a.perday);
    std::getline(fields >> std::ws, a.name);  // may be empty
    if (!ok || a.tag.size() > field::areatag_w || group.size() != 1 || a.perday < 0) {
      std::cerr << "mkboard: " << path << ":" << n
                << ": expected: tag (at most 30 bytes), group letter, messages a day, name\n";
      return false;
    }
    a.group = group[0];
    if (a.name.empty()) a.name = a.tag;
    out.push_back(a);
  }
  return true;
}

// The area's record, written by the record encoder.
std::string arearecord(const area& a) {
  orv::ezy::MESSAGERECORD r{};
  orv::ezy::settext(r.namelength, r.name, a.name);
  orv::ezy::settext(r.arealength, r.areatag, a.tag);
  // QWK names and origin lines are stored as a length byte and the text.
  orv::ezy::setpascal(r.qwkname, a.tag);
  r.typ = 1;
  r.dayskill = 60;
  r.recvkill = 14;
  r.countkill = 500;
  r.kilobytekill = 1024;
  r.readsecurity = 10;
  r.writesecurity = 20;
  r.sysopsecurity = 100;
  orv::ezy::setpascal(r.originline, "Quillhouse Demo BBS - +1-555-0100");
  r.originaddress = 1;
  r.areagroup = static_cast<uint8_t>(a.group);
  r.messgroup = 1;
  std::string bytes(orv::ezy::messagerecordsize, '\0');
  orv::ezy::encoderecord(r, reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

// Writes one log line at a time, each ending in CR LF, with Ezymail's time
// stamp ("15-Dec 01:23:45") in front.
class logwriter {
 public:
  explicit logwriter(std::string& out) : out_(out) {}
  void header(const chr::year_month_day& d) {
    ezylog::header(out_, d);
    end();
    day_ = d;
  }
  void at(int secs) { secs_ = secs; }
  void line(const std::string& text, int advance = 1) {
    ezylog::stamp(out_, day_, static_cast<unsigned>(secs_));
    out_.put(text);
    end();
    secs_ += advance;
  }
  void entry(bool tossed, int n, const std::string& tag) {
    ezylog::stamp(out_, day_, static_cast<unsigned>(secs_));
    ezylog::entry(out_, tossed, static_cast<uint64_t>(n), tag);
    end();
    secs_ += 1;
  }

 private:
  void end() { out_.put("\r\n"); }
  ezylog::stringsink out_;
  chr::year_month_day day_{};
  int secs_ = 0;
};

std::string hex8(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08X", static_cast<unsigned>(v));
  return s;
}

// One toss-and-scan run of Ezymail, starting `secs` after midnight.
void mailrun(logwriter& log, std::mt19937& rng, const std::vector<area>& areas, int secs) {
  auto upto = [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % (n + 1)); };
  static const char* uplinks[] = {"1:234/5", "2:250/1", "3:690/1"};
  log.at(secs);
  log.line("Ezymail 1.02 started: toss and scan");
  log.line("Inbound C:\\EZY\\INBOUND", 2);
  int packets = 1 + upto(2);
  for (int p = 0; p < packets; ++p) {
    const char* from = uplinks[rng() % 3];
    log.line("Unpacking " + hex8(rng()) + ".SU" + std::to_string(rng() % 10) + " from " + from);
    log.line("Tossed Packet " + hex8(rng()) + ".PKT from " + from + ", " +
                 std::to_string(2000 + rng() % 30000) + " bytes",
             3);
  }
  for (const area& a : areas) {
    int n = upto(a.perday);
    if (n == 0) continue;
    log.entry(true, n, a.tag);
  }
  if (rng() % 4 == 0) log.line("Duplicates: " + std::to_string(1 + rng() % 3) + " moved to DUPES");
  log.line("Scanning message base for outbound mail", 4);
  for (const area& a : areas) {
    int n = upto(a.perday / 2);
    if (n == 0) continue;
    log.entry(false, n, a.tag);
  }
  log.line("Packing mail for " + std::string(uplinks[rng() % 3]));
  log.line("Ezymail 1.02 finished");
}

bool writefile(const char* name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) {
    std::cerr << "mkboard: cannot write " << name << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << helptext;
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << usage;
    return 1;
  }
  if (argv[1][0] == '-' && argv[1][1] != '\0') {
    std::cerr << "mkboard: unknown option " << argv[1] << "\n" << usage;
    return 1;
  }
  chr::year_month_day last = ezylog::today();
  if (argc == 3 && (!ezylog::parseymd(argv[2], last) || last.year() < chr::year{1980} ||
                    last.year() > chr::year{9999})) {
    std::cerr << "mkboard: not a date: " << argv[2] << "\n" << usage;
    return 1;
  }
  std::vector<area> areas;
  if (!readareas(argv[1], areas)) return 2;

  std::string ezy;
  for (const area& a : areas) ezy += arearecord(a);

  constexpr int days = 10;
  // The date is the seed: the same day always gives the same log.
  std::mt19937 rng(static_cast<unsigned>(static_cast<int>(last.year())) * 10000 +
                   static_cast<unsigned>(last.month()) * 100 + static_cast<unsigned>(last.day()));
  std::string text;
  logwriter log(text);
  const chr::sys_days end{last};
  chr::year_month_day first{end - chr::days{days - 1}};
  for (int i = days - 1; i >= 0; --i) {
    log.header(chr::year_month_day{end - chr::days{i}});
    mailrun(log, rng, areas, 3600 + static_cast<int>(rng() % 3600));
    mailrun(log, rng, areas, 13 * 3600 + static_cast<int>(rng() % 7200));
  }

  if (!writefile("MESSAGES.EZY", ezy) || !writefile("EZYMAIL.LOG", text)) return 2;
  std::cout << "mkboard: MESSAGES.EZY with " << areas.size() << " areas, EZYMAIL.LOG from "
            << ezylog::dmy(first) << " to " << ezylog::dmy(last) << "\n";
  return 0;
}
