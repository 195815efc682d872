// A whole run in-process, in a board directory of its own.
//
// Input: three bytes for today (day 1-31, month 1-12, year 1980-2235), then
// the log, ORVANTIS.CFG, MESSAGES.EZY, CONFIG.EZY and ORVPOST.CFG, the five
// parted by a line "====". Missing parts are missing files. Every Inbound
// line of ORVPOST.CFG, as the program reads its lines, is pinned to a place
// of the board: the one it names where it names one, else INBOUND. The
// places are INBOUND, a directory; MISSING, which is not there; NOTADIR, a
// file; READONLY, a read-only directory; FULL, a tiny file system; TAKEN,
// a directory where every name the first packet could take is taken. An
// input whose settings, as the program's own reader reads them, still name
// any other inbound is not run. Each run must end with status 0, 1 or 2,
// leave the input files as they were and create nothing but reports and
// whole packets (no temporary file), only in the place it names. After a
// run of status 0 every report must be the one an independent tally of the
// log (the plain model of the reading rules) makes, and every packet must
// read whole with the tests' packet reader: its header and every message
// from the board's address, the kludges, a MSGID of its own, and the text
// of each report's parts together its lines as a message carries them,
// each part led by the report's head.
//
// READONLY and FULL are mounts of a private mount namespace, made at the
// first input, so that root, whom permissions do not stop, meets them too.
// Where no namespace can be had, READONLY is a directory without write
// permission and FULL a plain directory, and a line on standard error says
// so.
//
// Speed: the board should be on a RAM disk (tools/fuzz.sh puts TMPDIR on
// /dev/shm where there is one); the target writes and reads each file once
// and lists the board once a run.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles.h"
#include "dostext.h"
#include "doswriter.h"
#include "ezy/config.h"
#include "fuzzing.h"
#include "logread.h"
#include "msgareas.h"
#include "netlist.h"
#include "orvantis.h"
#include "packet.h"
#include "pktreader.h"
#include "post.h"
#include "postcfg.h"
#include "readermodel.h"
#include "reports.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr std::string_view marker = "\n====\n";
constexpr const char* logname = "LOG";
constexpr const char* cfgname = "ORVANTIS.CFG";
constexpr const char* msgname = "MESSAGES.EZY";
constexpr const char* ezycfgname = "CONFIG.EZY";
constexpr const char* postname = "ORVPOST.CFG";
constexpr size_t numparts = 5;

// Where a run may post: the places of the board.
constexpr size_t inbound = 0, missing = 1, notadir = 2, readonly = 3, full = 4, taken = 5,
                 numplaces = 6;
constexpr const char* placenames[numplaces] = {"INBOUND",  "MISSING", "NOTADIR",
                                               "READONLY", "FULL",    "TAKEN"};

// The place of that name, or numplaces.
size_t placeof(std::string_view name) {
  return static_cast<size_t>(std::find(placenames, placenames + numplaces, name) - placenames);
}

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

// ORVPOST.CFG with every Inbound line pinned to a place: the one it names
// where it names one, else INBOUND. The lines are those the program reads,
// through the same DOS text reader; the keyword is the first word after
// white space, in any case, behind a byte-order mark on the first line.
// Any other line is kept whole, mark and all. Whatever this misses, the
// program's own reader finds (settledplace).
std::string pinned(std::string_view cfg) {
  memsource src(cfg);
  dosreader in(src);
  std::string out;
  bool first = true;
  for (std::string line; in.line(line); first = false) {
    std::string_view s(line);
    if (first && s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    const auto blank = [](char c) { return isblankbyte(static_cast<unsigned char>(c)); };
    size_t b = 0;
    while (b < s.size() && blank(s[b])) ++b;
    size_t e = b;
    while (e < s.size() && !blank(s[e])) ++e;
    std::string word(s.substr(b, e - b));
    for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (word == "INBOUND") {
      std::string_view value = s.substr(e);
      while (!value.empty() && blank(value.front())) value.remove_prefix(1);
      while (!value.empty() && blank(value.back())) value.remove_suffix(1);
      out += "Inbound ";
      out += placeof(value) < numplaces ? value : placenames[inbound];
    } else {
      out += line;
    }
    out += '\n';
  }
  return out;
}

// The place the program will post to with settings `post` and the
// network list `cfg`, as its own readers read them: numplaces for an
// inbound that is none of them, inbound (harmless) where the settings
// fail, as the program then posts nothing.
size_t settledplace(std::string_view post, std::string_view cfg) {
  netlist nets;
  memsource cfgsrc(cfg);
  dosreader cfgreader(cfgsrc);
  parsenetlist(cfgreader, nets);
  memsource postsrc(post);
  dosreader postreader(postsrc);
  postsettings settings;
  if (parsepostcfg(postreader, nets, boardname(nullptr), settings)) return inbound;
  return placeof(settings.inbound);
}

bool ispacketname(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, ".PKT") != 0) return false;
  for (size_t i = 0; i < 8; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// What identifies a file's bytes unchanged without reading them: a file
// written to or replaced has another size, change time or inode.
struct fileid {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec ctime{};
  bool operator==(const fileid& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

fileid idof(const std::string& name) {
  struct stat st {};
  FUZZCHECK(::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode));
  return {st.st_dev, st.st_ino, st.st_size, st.st_ctim};
}

// FNV-1a, 64 bits.
uint64_t hashof(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3u;
  return h;
}

// Whole files with stdio: one open, a read or write, one close.
void writefile(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  FUZZCHECK(f != nullptr);
  FUZZCHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZCHECK(std::fclose(f) == 0);
}

std::string readfile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  FUZZCHECK(f != nullptr);
  FUZZCHECK(std::fseek(f, 0, SEEK_END) == 0);
  const long size = std::ftell(f);
  FUZZCHECK(size >= 0 && std::fseek(f, 0, SEEK_SET) == 0);
  std::string out(static_cast<size_t>(size), '\0');
  FUZZCHECK(std::fread(out.data(), 1, out.size(), f) == out.size());
  std::fclose(f);
  return out;
}

// The files of `dir`; anything but a regular file fails the check. In the
// board itself the places are no files and not listed.
std::vector<std::string> filesof(const std::string& dir, bool inboard) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const fs::file_status st = e.symlink_status();
    const size_t p = inboard ? placeof(name) : numplaces;
    if (p == notadir) {
      FUZZCHECK(fs::is_regular_file(st) && e.file_size() == 0);
      continue;
    }
    if (p < numplaces) {
      FUZZCHECK(p != missing && fs::is_directory(st));
      continue;
    }
    FUZZCHECK(fs::is_regular_file(st));
    names.push_back(name);
  }
  return names;
}

// The places, made in the board (the current directory) at the first
// input and kept. READONLY and FULL are mounts in a mount namespace of the
// process's own, which go with it; they are taken down before the board
// is removed.
class boardplaces {
 public:
  boardplaces() {
    for (size_t p = 0; p < numplaces; ++p) {
      if (p == notadir) writefile(placenames[p], "");
      if (p != missing && p != notadir) FUZZCHECK(fs::create_directory(placenames[p]));
    }
    // A namespace of our own first, so that no mount is seen outside.
    std::string why;
    const auto failed = [&why](const char* what) {
      why = std::string(what) + ": " + std::strerror(errno);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
      failed("no mount namespace");
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      failed("no private mounts");
    } else {
      const std::string ro = (fs::current_path() / placenames[readonly]).string();
      const std::string tiny = (fs::current_path() / placenames[full]).string();
      if (::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        ro_ = ro;
        if (::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
          failed("no read-only mount");
          ::umount2(ro.c_str(), MNT_DETACH);
          ro_.clear();
        }
      } else {
        failed("no bind mount");
      }
      // Two pages and three inodes: the root, a packet and one more file.
      if (::mount("orvfuzz", tiny.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=8k,nr_inodes=3,mode=755") == 0) {
        full_ = tiny;
      } else {
        failed("no tmpfs");
      }
    }
    if (ro_.empty()) {
      fs::permissions(placenames[readonly],
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      std::fprintf(stderr, "run_fuzz: READONLY is a directory without write permission (%s)\n",
                   why.c_str());
    }
    if (full_.empty()) {
      std::fprintf(stderr, "run_fuzz: FULL is a plain directory (%s)\n", why.c_str());
    }
  }
  ~boardplaces() {
    if (!full_.empty()) ::umount2(full_.c_str(), MNT_DETACH);
    if (!ro_.empty()) ::umount2(ro_.c_str(), MNT_DETACH);
  }
  boardplaces(const boardplaces&) = delete;
  boardplaces& operator=(const boardplaces&) = delete;

 private:
  std::string ro_, full_;
};

// The names TAKEN holds for a run whose packets are numbered from `first`:
// every temporary name the first packet could take or, in odd years, the
// first half of them and the packet names of the second half, so that
// the packet is written and cannot be named.
std::vector<std::string> takennames(uint32_t first, const date& today) {
  std::vector<std::string> names;
  constexpr uint32_t tries = packetnametries;
  for (uint32_t k = 0; k < tries; ++k) {
    const bool pkt = today.year % 2 == 1 && k >= tries / 2;
    names.push_back(hexname(first + k, pkt ? ".PKT" : ".TMP"));
  }
  return names;
}

// A report's lines as a message carries them, written from the rule and
// not from the program: CR LF as CR, every other control byte a blank.
std::string asmessage(std::string_view report) {
  std::string out;
  for (size_t i = 0; i < report.size(); ++i) {
    const auto c = static_cast<unsigned char>(report[i]);
    if (c == '\r' && i + 1 < report.size() && report[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else {
      out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
  }
  return out;
}

// The reports an independent tally of the log makes: the log counted by
// the plain model, the groups and networks read from the input's bytes by
// the program's own parsers, each report rendered by the report writer.
std::map<std::string, std::string> modelreports(const std::map<std::string, std::string_view>& in,
                                                date today, const char* board) {
  const auto bytes = [&](const char* name) -> std::optional<std::string_view> {
    const auto i = in.find(name);
    if (i == in.end()) return std::nullopt;
    return i->second;
  };
  echotags table;
  model::plainreader plain(bytes(logname).value_or(""));
  model::plaintally(plain, today, table);
  netlist nets;
  memsource cfg(bytes(cfgname).value_or(""));
  dosreader cfgreader(cfg);
  parsenetlist(cfgreader, nets);
  const std::string_view msgs = bytes(msgname).value_or("");
  std::optional<ezy::arealayout> layout;
  if (const auto config = bytes(ezycfgname)) {
    layout = layoutfromconfig(config->substr(0, ezy::configversionsize));
  }
  memsource areas(msgs);
  assigngroupsfrom(areas, table, chooselayout(layout, static_cast<long long>(msgs.size())).layout);
  const reportinfo info{boardname(board), phonenumber(nullptr), {windowstart(today), today}};
  const grouprows rows = rowsbygroup(table);
  std::map<std::string, std::string> out;
  for (size_t y = 1; y <= nets.numgroups(); ++y) {
    std::string report;
    doswriter w(&report);
    writereport(w, info, nets.grpname[y], table, rows[nets.grp[y]]);
    out[reportname(nets.grp[y])] = std::move(report);  // the later of a letter given twice
  }
  return out;
}

// One line "Posted <file>[ (i/n)] to <TAG> in <packet>" of the console.
struct postedline {
  std::string file, tag, packet;
  size_t part = 1, parts = 1;
};

std::vector<postedline> postedlines(const std::string& console) {
  std::vector<postedline> out;
  size_t at = 0;
  while (at < console.size()) {
    size_t end = console.find("\r\n", at);
    if (end == std::string::npos) end = console.size();
    const std::string line = console.substr(at, end - at);
    at = end + 2;
    if (!line.starts_with("Posted ")) continue;
    postedline p;
    const size_t to = line.find(" to ", 7);
    const size_t in = line.rfind(" in ");
    FUZZCHECK(to != std::string::npos && in != std::string::npos && in > to);
    p.file = line.substr(7, to - 7);
    if (p.file.size() > 9) {
      unsigned i = 0, n = 0;
      char close = 0;
      FUZZCHECK(std::sscanf(p.file.c_str() + 9, " (%u/%u%c", &i, &n, &close) == 3 && close == ')');
      p.part = i;
      p.parts = n;
      FUZZCHECK(p.file.compare(9, std::string::npos,
                               " (" + std::to_string(i) + "/" + std::to_string(n) + ")") == 0);
      p.file.resize(9);
    }
    p.tag = line.substr(to + 4, in - to - 4);
    p.packet = line.substr(in + 4);
    out.push_back(p);
  }
  return out;
}

// Whether `parts` (message bodies, lines ended by CR) are the message form
// `whole` of a report: one part is it; several each start with the same
// head of whole lines, and the first whole and the rest without the head,
// in order, make it.
bool partsmake(const std::vector<std::string>& parts, const std::string& whole) {
  if (parts.size() == 1) return parts[0] == whole;
  for (size_t head = 0; head <= parts[0].size(); head = parts[0].find('\r', head) + 1) {
    const std::string_view h(parts[0].data(), head);
    std::string joined = parts[0];
    bool good = true;
    for (size_t i = 1; i < parts.size() && good; ++i) {
      good = parts[i].size() > head && parts[i].compare(0, head, h) == 0;
      if (good) joined.append(parts[i], head);
    }
    if (good && joined == whole) return true;
    if (parts[0].find('\r', head) == std::string::npos) break;
  }
  return false;
}

void checkpackets(const std::map<std::string, std::string>& reports,
                  const std::map<std::string, std::string>& packets, const std::string& console) {
  const std::vector<postedline> posted = postedlines(console);
  // The packets in the order the console names them.
  std::vector<std::string> order;
  for (const postedline& p : posted) {
    if (order.empty() || order.back() != p.packet) order.push_back(p.packet);
  }
  FUZZCHECK(order.size() == packets.size());
  std::set<std::string> msgids;
  // The bodies of the parts of each report posted to a tag, in order.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> bodies;
  size_t next = 0;  // the next console line
  for (const std::string& name : order) {
    const auto found = packets.find(name);
    FUZZCHECK(found != packets.end());
    const test::packet pkt = test::readpacket(found->second);
    FUZZCHECK(pkt.error.empty());
    const test::pktheader& h = pkt.header;
    FUZZCHECK(h.type == 2 && h.cw == 1 && h.cwcopy == 0x100 && h.productlow == 0xFE);
    FUZZCHECK(h.orignode == h.destnode && h.orignet == h.destnet && h.origzone == h.destzone);
    FUZZCHECK(h.qorigzone == h.origzone && h.qdestzone == h.destzone && h.auxnet == 0);
    FUZZCHECK(h.origpoint == 0 && h.destpoint == 0 && h.orignet != 0xFFFF);
    const std::string addr = std::to_string(h.origzone) + ":" + std::to_string(h.orignet) + "/" +
                             std::to_string(h.orignode);
    const std::string net = std::to_string(h.orignet) + "/" + std::to_string(h.orignode);
    // The console lists the messages of a packet together, in its order.
    FUZZCHECK(next + pkt.messages.size() <= posted.size());
    for (const test::pktmessage& m : pkt.messages) {
      const postedline& p = posted[next++];
      FUZZCHECK(p.packet == name);
      FUZZCHECK(m.type == 2 && m.orignode == h.orignode && m.destnode == h.orignode);
      FUZZCHECK(m.orignet == h.orignet && m.destnet == h.orignet && m.attr == 0 && m.cost == 0);
      if (p.parts > 1) {
        const std::string suffix =
            " (" + std::to_string(p.part) + "/" + std::to_string(p.parts) + ")";
        FUZZCHECK(m.subject.ends_with(suffix));
      }
      const std::vector<std::string> lines = m.lines();
      FUZZCHECK(!m.text.empty() && m.text.back() == '\r');
      FUZZCHECK(lines.size() >= 4 + 4);
      FUZZCHECK(lines[0] == "AREA:" + p.tag);
      FUZZCHECK(lines[1].starts_with("\x01MSGID: " + addr + " ") &&
                lines[1].size() == 9 + addr.size() + 8);
      FUZZCHECK(msgids.insert(lines[1].substr(lines[1].size() - 8)).second);
      FUZZCHECK(lines[2].starts_with("\x01PID: ORVANTIS "));
      size_t k = 3;
      if (lines[k].starts_with("\x01TZUTC: ")) ++k;
      FUZZCHECK(lines[k] ==
                    "\x01"
                    "CHRS: CP437 2" ||
                lines[k] ==
                    "\x01"
                    "CHRS: UTF-8 4");
      ++k;
      const size_t n = lines.size();
      FUZZCHECK(n >= k + 4 && lines[n - 4] == "---" && lines[n - 3].starts_with(" * Origin: ") &&
                lines[n - 3].ends_with(" (" + addr + ")") && lines[n - 3].size() <= 79);
      FUZZCHECK(lines[n - 2] == "SEEN-BY: " + net && lines[n - 1] == "\x01PATH: " + net);
      // The body: the text between the kludges and the tear line.
      size_t from = 0;
      for (size_t i = 0; i < k; ++i) from += lines[i].size() + 1;
      size_t to = m.text.size();
      for (size_t i = n - 4; i < n; ++i) to -= lines[i].size() + 1;
      std::vector<std::string>& b = bodies[{p.file, p.tag}];
      FUZZCHECK(b.size() + 1 == p.part);
      b.push_back(m.text.substr(from, to - from));
    }
  }
  FUZZCHECK(next == posted.size());
  for (const auto& [key, parts] : bodies) {
    const auto r = reports.find(key.first);
    FUZZCHECK(r != reports.end());
    FUZZCHECK(partsmake(parts, asmessage(r->second)));
  }
  // Every message the console lists is in a packet.
  size_t messages = 0;
  for (const auto& [key, parts] : bodies) messages += parts.size();
  FUZZCHECK(messages == posted.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The board directory, made on first use and removed when the process
  // ends; it is entered for each input only, so that libFuzzer's own files
  // never land in it. Each input leaves there its places as they were made
  // and its own input files, which the next input writes anew where they
  // differ.
  static test::scratchdir board("orvfuzz");
  static const boardplaces places = [] {
    test::insidedir here(board.path());
    return boardplaces();
  }();
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  const date today = in.today();
  std::array<part, numparts> parts = split(in.rest());
  const char* names[numparts] = {logname, cfgname, msgname, ezycfgname, postname};
  const std::string post = pinned(parts[4].bytes);
  parts[4].bytes = post;
  // Where the program will post, as it reads the settings: an input that
  // posts anywhere but to a place of the board is not run.
  const size_t place = parts[4].present ? settledplace(post, parts[1].bytes) : inbound;
  if (place >= numplaces) return 0;
  const std::string placedir = std::string(placenames[place]) + "/";

  test::insidedir here(board.path());
  // The input files stay from one input to the next: only a part that
  // differs (by its hash) is written, and only one now missing removed.
  // Nothing of this is on the heap, which libFuzzer would take for a leak.
  struct kept {
    bool present = false;
    uint64_t hash = 0;
    fileid id;
  };
  static std::array<kept, numparts> ondisk;
  std::map<std::string, std::string_view> inputs;
  for (size_t i = 0; i < numparts; ++i) {
    kept& k = ondisk[i];
    if (!parts[i].present) {
      if (k.present) fs::remove(names[i]);
      k.present = false;
      continue;
    }
    inputs[names[i]] = parts[i].bytes;
    const uint64_t h = hashof(parts[i].bytes);
    if (k.present && k.hash == h && k.id.size == static_cast<off_t>(parts[i].bytes.size())) {
      continue;
    }
    writefile(names[i], parts[i].bytes);
    k = {true, h, idof(names[i])};
  }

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
  // The names the program must leave as they are.
  std::set<std::string> held;
  if (place == taken) {
    for (const std::string& name : takennames(msgidserial(ctx.clock.now, 0), today)) {
      writefile(placedir + name, "");
      held.insert(name);
    }
  }
  int status = run(ctx);
  FUZZCHECK(status == 0 || status == 1 || status == 2);
  if (status == 0) {
    constexpr std::string_view done = "ORVANTIS 1.1 finished...\r\n";
    FUZZCHECK(console.size() >= done.size() &&
              console.compare(console.size() - done.size(), done.size(), done) == 0);
  }

  // The inputs are as they were; anything else is a report, or a packet in
  // the place.
  std::map<std::string, std::string> reports;
  for (const std::string& name : filesof(".", true)) {
    size_t i = 0;
    while (i < numparts && !(ondisk[i].present && name == names[i])) ++i;
    if (i < numparts) {
      FUZZCHECK(idof(name) == ondisk[i].id);
    } else {
      FUZZCHECK(isreportname(name));
      reports[name] = readfile(name);
    }
  }
  std::map<std::string, std::string> packets;
  if (place != missing && place != notadir) {
    size_t kept = 0;
    for (const std::string& name : filesof(placedir, false)) {
      if (held.count(name) != 0) {
        FUZZCHECK(fs::file_size(placedir + name) == 0);
        ++kept;
      } else {
        FUZZCHECK(ispacketname(name));
        packets[name] = readfile(placedir + name);
      }
      fs::remove(placedir + name);
    }
    FUZZCHECK(kept == held.size());
  }
  if (status == 0) {
    FUZZCHECK(modelreports(inputs, today, nullptr) == reports);
    checkpackets(reports, packets, console);
  } else {
    // A failed run names every packet it leaves.
    for (const auto& [name, bytes] : packets) {
      FUZZCHECK(console.find(" in " + name + "\r\n") != std::string::npos);
    }
  }
  for (const auto& [name, bytes] : reports) fs::remove(name);
  return 0;
}
