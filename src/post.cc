#include "post.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "dostext.h"
#include "platform.h"

namespace orv {

uint32_t msgidserial(int64_t now, uint32_t n) {
  return static_cast<uint32_t>(static_cast<uint64_t>(now) * 16 + n);
}

int64_t lastsecond(int64_t now, uint32_t messages) {
  return now + (messages > 0 ? (messages - 1) / 16 : 0);
}

void waitpastsecond(int64_t second) {
  // Bounded, should the clock stand still or jump back: a few steps more
  // than the seconds to wait.
  const int64_t start = readclock().now;
  const int64_t steps = ((second >= start ? second - start : 0) + 3) * 20;
  for (int64_t i = 0; i < steps && readclock().now <= second; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string messagelines(std::string_view reportbytes) {
  std::string out;
  out.reserve(reportbytes.size());
  for (size_t i = 0; i < reportbytes.size(); ++i) {
    const char c = reportbytes[i];
    if (c == '\r' && i + 1 < reportbytes.size() && reportbytes[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else {
      const auto u = static_cast<unsigned char>(c);
      out += u < 0x20 || u == 0x7F ? ' ' : c;
    }
  }
  return out;
}

std::vector<std::string> reportparts(const writtenreport& report, size_t limit) {
  const std::string_view bytes(report.bytes);
  const std::string whole = messagelines(bytes);
  if (whole.size() <= limit) return {whole};
  const size_t rb = report.shape.rowsbegin;
  const size_t re = report.shape.rowsend;
  const std::string head = messagelines(bytes.substr(0, rb));
  const std::string tail = messagelines(bytes.substr(re));
  // Every row is one line ending in CR LF.
  std::vector<std::string_view> rows;
  for (size_t at = rb; at < re;) {
    size_t nl = bytes.find('\n', at);
    if (nl == std::string_view::npos || nl >= re) nl = re - 1;
    rows.push_back(bytes.substr(at, nl + 1 - at));
    at = nl + 1;
  }
  if (rows.empty()) return {whole};
  // Each part keeps room for the closing lines, so that the last one fits.
  const size_t fixed = head.size() + tail.size();
  const size_t room = limit > fixed ? limit - fixed : 0;
  std::vector<std::string> parts;
  size_t r = 0;
  while (r < rows.size()) {
    std::string part = head;
    size_t used = 0;
    // A row's CR LF goes as one CR: its message bytes are one fewer.
    do {
      used += rows[r].size() - 1;
      part += messagelines(rows[r]);
      ++r;
    } while (r < rows.size() && used + rows[r].size() - 1 <= room);
    parts.push_back(std::move(part));
  }
  parts.back() += tail;
  return parts;
}

std::string_view charset(std::string_view text) {
  bool beyond = false;
  for (unsigned char c : text) beyond = beyond || c >= 0x80;
  return beyond && isutf8(text) ? "UTF-8 4" : "CP437 2";
}

std::string tzutc(int offsetminutes) {
  const int a = offsetminutes < 0 ? -offsetminutes : offsetminutes;
  char s[16];
  std::snprintf(s, sizeof s, "%s%02d%02d", offsetminutes < 0 ? "-" : "", (a / 60) % 100, a % 60);
  return s;
}

std::string uppertag(std::string_view tag) {
  std::string t(tag);
  for (char& c : t) c = static_cast<char>(upperascii(static_cast<unsigned char>(c)));
  return t;
}

std::string messagetext(const messagetextinfo& m) {
  const std::string addr = addrtext(m.addr);
  const std::string origin = originline(std::string(m.origin), m.addr);
  const std::string net = std::to_string(m.addr.net) + "/" + std::to_string(m.addr.node);
  char serial[16];
  std::snprintf(serial, sizeof serial, "%08x", static_cast<unsigned>(m.serial));
  std::string t;
  t.reserve(m.lines.size() + 256);
  t.append("AREA:").append(uppertag(m.tag)).append("\r");
  t.append("\x01MSGID: ").append(addr).append(" ").append(serial).append("\r");
  t.append("\x01PID: ").append(m.program).append("\r");
  if (m.utcoffset) t.append("\x01TZUTC: ").append(tzutc(*m.utcoffset)).append("\r");
  t.append(
       "\x01"
       "CHRS: ")
      .append(charset(std::string(m.lines) + origin))
      .append("\r");
  t.append(m.lines);
  // A tear line alone: with a PID, nothing about the program follows it.
  t.append("---\r").append(origin).append("\r");
  // The board's own address only: the tosser adds its links.
  t.append("SEEN-BY: ").append(net).append("\r");
  t.append("\x01PATH: ").append(net).append("\r");
  return t;
}

namespace {

struct message {
  const writtenreport* report;
  const postarea* area;
  size_t part;  // from 1
  size_t parts;
  std::string lines;
};

std::string partsubject(const std::string& subject, size_t part, size_t parts) {
  if (parts == 1) return subject;
  return subject + " (" + std::to_string(part) + "/" + std::to_string(parts) + ")";
}

// Why no packet could be created in `inbound`, as the message puts it.
std::string whynot(createfault fault, const std::string& inbound) {
  switch (fault) {
    case createfault::nodirectory:
      if (!pathexists(inbound)) return ": no such directory";
      if (std::FILE* f = openread(inbound)) {
        std::fclose(f);
        return ": not a directory";
      }
      // A directory that takes no new file: DOSBox says "path not found"
      // where the host refuses.
      return ": no permission";
    case createfault::denied:
      return ": no permission";
    default:
      return "";
  }
}

// Writes `bytes` as a packet into `inbound`, named by `serial` or, where
// that is taken, the next free serial; `final` gets the file's name (no
// directory: the console text is the same on every system).
outcome writepacket(const std::string& inbound, uint32_t serial, const std::string& bytes,
                    std::string& final) {
  std::string temp;
  std::FILE* f = nullptr;
  uint32_t k = 0;
  // The temporary name ends in .TMP, which tossers leave alone.
  for (; k < packetnametries && f == nullptr; ++k) {
    temp = joinpath(inbound, hexname(serial + k, ".TMP"));
    createfault fault = createfault::none;
    f = createnew(temp, fault);
    if (f == nullptr && fault != createfault::exists) {
      return failure{"Can't create a packet in " + cuttext(inbound) + whynot(fault, inbound) +
                     "!\n"};
    }
  }
  if (f == nullptr) return failure{"No free packet name in " + cuttext(inbound) + "!\n"};
  const bool put = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // What the disk took: DOS reports a full disk by a short write only, and
  // DOSBox drops the host's failure at the close, so the size must tell.
  const bool written = closewhole(f, temp, static_cast<int64_t>(bytes.size())) && put;
  if (!written) {
    removefile(temp);
    return failure{"Error writing a packet in " + cuttext(inbound) + "!\n"};
  }
  for (k = k - 1; k < packetnametries; ++k) {
    final = hexname(serial + k, ".PKT");
    const renameresult r = renamenew(temp, joinpath(inbound, final));
    if (r == renameresult::done) return std::nullopt;
    if (r == renameresult::failed) {
      removefile(temp);
      return failure{"Can't name a packet " + final + " in " + cuttext(inbound) + "!\n"};
    }
  }
  removefile(temp);
  return failure{"No free packet name in " + cuttext(inbound) + "!\n"};
}

}  // namespace

outcome postreports(const postsettings& cfg, const std::vector<writtenreport>& reports,
                    const clockreading& clock, std::string_view program, int major, int minor,
                    doswriter& console, const std::function<void(int64_t)>& waitpast) {
  if (cfg.areas.empty()) {
    console.put("Nothing posted: " + std::string(postcfgfile) + " has no Area line\n");
    return std::nullopt;
  }
  // The messages of each address, addresses in the order they first come.
  std::vector<ftnaddr> addrs;
  std::vector<std::vector<message>> bypacket;
  for (const postarea& area : cfg.areas) {
    const writtenreport* report = nullptr;
    for (const writtenreport& r : reports) {
      if (r.letter == area.letter) report = &r;
    }
    if (report == nullptr) continue;  // every Area letter has its report
    std::vector<std::string> parts = reportparts(*report);
    if (parts.size() > maxparts) {
      return failure{report->file + " is too long to post: over " + std::to_string(maxparts) +
                     " parts!\n"};
    }
    size_t p = 0;
    while (p < addrs.size() && !(addrs[p] == area.addr)) ++p;
    if (p == addrs.size()) {
      addrs.push_back(area.addr);
      bypacket.emplace_back();
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      bypacket[p].push_back({report, &area, i + 1, parts.size(), std::move(parts[i])});
    }
  }
  const std::string when = messagedate(clock.today, clock.time);
  uint32_t n = 0;  // the serials used
  const auto writeall = [&]() -> outcome {
    for (size_t p = 0; p < addrs.size(); ++p) {
      std::string bytes =
          packetheader(addrs[p], clock.today, clock.time, cfg.password, major, minor);
      const uint32_t first = msgidserial(clock.now, n);
      for (const message& m : bypacket[p]) {
        const messagetextinfo info{.tag = m.area->tag,
                                   .addr = addrs[p],
                                   .serial = msgidserial(clock.now, n++),
                                   .program = program,
                                   .utcoffset = clock.utcoffset,
                                   .lines = m.lines,
                                   .origin = cfg.origin};
        bytes += packedmessage(addrs[p], when, cfg.to, cfg.from,
                               partsubject(cfg.subject, m.part, m.parts), messagetext(info));
      }
      bytes += packetend;
      std::string final;
      if (outcome o = writepacket(cfg.inbound, first, bytes, final)) return o;
      for (const message& m : bypacket[p]) {
        console.put("Posted " + m.report->file);
        if (m.parts > 1) {
          console.put(" (" + std::to_string(m.part) + "/" + std::to_string(m.parts) + ")");
        }
        console.put(" to " + uppertag(m.area->tag) + " in " + final + "\n");
      }
    }
    return std::nullopt;
  };
  outcome result = writeall();
  // A later run of the address starts in a later second than any of these
  // serials stands for, so that its serials are all new.
  if (n > 0) waitpast(lastsecond(clock.now, n));
  return result;
}

}  // namespace orv
