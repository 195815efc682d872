#include "postcfg.h"

#include <array>
#include <string_view>

#include "platform.h"

namespace orv {

namespace {

enum keyword { kinbound, kaddress, karea, kfrom, kto, ksubject, korigin, kpassword, knone };

constexpr std::array<std::string_view, knone> keywords = {
    "Inbound", "Address", "Area", "From", "To", "Subject", "Origin", "Password"};

keyword findkeyword(std::string_view word) {
  for (size_t k = 0; k < keywords.size(); ++k) {
    if (sameignoringcase(keywords[k], word)) return static_cast<keyword>(k);
  }
  return knone;
}

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool hascontrol(std::string_view s) {
  for (unsigned char c : s) {
    if (iscontrol(c)) return true;
  }
  return false;
}

// The white-space-parted words of `s`.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isblankbyte(static_cast<unsigned char>(s[i]))) ++i;
    size_t b = i;
    while (i < s.size() && !isblankbyte(static_cast<unsigned char>(s[i]))) ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

failure bad(size_t line, const std::string& what) {
  return failure{"Error in " + std::string(postcfgfile) + " line " + std::to_string(line) + ": " +
                 what + "!\n"};
}

failure bad(const std::string& what) {
  return failure{"Error in " + std::string(postcfgfile) + ": " + what + "!\n"};
}

std::string addrhelp(std::string_view text) {
  std::string s = "\"";
  s.append(text).append("\" is no node address (zone:net/node)");
  return s;
}

}  // namespace

std::string originline(const std::string& origin, const ftnaddr& addr) {
  return " * Origin: " + origin + " (" + addrtext(addr) + ")";
}

outcome parsepostcfg(dosreader& in, const netlist& nets, const std::string& board,
                     postsettings& out) {
  postsettings cfg;
  std::array<size_t, knone> seen{};  // the line of each keyword's first use
  std::optional<ftnaddr> address;
  std::vector<size_t> arealines;
  std::vector<bool> ownaddr;
  std::string line;
  for (size_t n = 1; in.line(line); ++n) {
    std::string_view s(line);
    while (!s.empty() && isblankbyte(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isblankbyte(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    if (s.empty() || s.front() == ';') continue;
    size_t end = 0;
    while (end < s.size() && !isblankbyte(static_cast<unsigned char>(s[end]))) ++end;
    const std::string_view word = s.substr(0, end);
    std::string_view value = s.substr(end);
    while (!value.empty() && isblankbyte(static_cast<unsigned char>(value.front()))) {
      value.remove_prefix(1);
    }
    const keyword k = findkeyword(word);
    if (k == knone) return bad(n, "unknown keyword \"" + std::string(word) + "\"");
    const std::string name(keywords[k]);
    if (k != karea && seen[k] != 0) {
      return bad(n, name + " is given twice (first in line " + std::to_string(seen[k]) + ")");
    }
    if (seen[k] == 0) seen[k] = n;
    if (value.empty()) return bad(n, name + " has no value");
    const std::string v(value);
    switch (k) {
      case kinbound:
        cfg.inbound = v;
        break;
      case kaddress:
        address = parseaddr(value);
        if (!address) return bad(n, addrhelp(value));
        break;
      case karea: {
        const std::vector<std::string_view> w = words(value);
        if (w.size() < 2 || w.size() > 3) {
          return bad(n, "Area takes a group letter, an echo tag and maybe an address");
        }
        if (w[0].size() != 1) return bad(n, "\"" + std::string(w[0]) + "\" is no group letter");
        const auto letter = static_cast<unsigned char>(w[0][0]);
        bool listed = false;
        for (size_t y = 1; y <= nets.numgroups(); ++y) listed = listed || nets.grp[y] == letter;
        if (!listed) return bad(n, "ORVANTIS.CFG lists no network of letter " + std::string(w[0]));
        for (size_t a = 0; a < cfg.areas.size(); ++a) {
          if (cfg.areas[a].letter == letter) {
            return bad(n, "the letter " + std::string(w[0]) + " is given twice (first in line " +
                              std::to_string(arealines[a]) + ")");
          }
        }
        const std::string_view tag = w[1];
        if (hascontrol(tag)) return bad(n, "the echo tag holds a control byte");
        if (tag.front() == '+' || tag.front() == '-') {
          return bad(n, "the echo tag " + std::string(tag) + " starts with " + tag[0]);
        }
        postarea area;
        area.letter = letter;
        area.tag = std::string(tag);
        if (w.size() == 3) {
          const std::optional<ftnaddr> own = parseaddr(w[2]);
          if (!own) return bad(n, addrhelp(w[2]));
          area.addr = *own;
        }
        cfg.areas.push_back(area);
        arealines.push_back(n);
        ownaddr.push_back(w.size() == 3);
        break;
      }
      case kfrom:
      case kto:
        if (value.size() > maxname) {
          return bad(n, name + " is over " + std::to_string(maxname) + " bytes");
        }
        (k == kfrom ? cfg.from : cfg.to) = v;
        break;
      case ksubject:
        if (value.size() > maxsubjectsetting) {
          return bad(n, name + " is over " + std::to_string(maxsubjectsetting) + " bytes");
        }
        cfg.subject = v;
        break;
      case korigin:
        cfg.origin = v;
        break;
      case kpassword:
        if (value.size() > maxpassword) {
          return bad(n, name + " is over " + std::to_string(maxpassword) + " bytes");
        }
        cfg.password = v;
        break;
      case knone:
        break;
    }
    // The texts go into the packet as they are: a control byte there (a NUL
    // above all) would break it.
    if (k != kinbound && k != karea && hascontrol(value)) {
      return bad(n, name + " holds a control byte");
    }
  }
  if (seen[kinbound] == 0) return bad("no Inbound line");
  for (size_t a = 0; a < cfg.areas.size(); ++a) {
    if (ownaddr[a]) continue;
    if (!address)
      return bad("no Address line, and the Area line " + std::to_string(arealines[a]) +
                 " gives no address");
    cfg.areas[a].addr = *address;
  }
  if (seen[korigin] == 0) {
    // The board name comes from the environment: a control byte in it would
    // break the origin line.
    cfg.origin = board;
    for (char& c : cfg.origin) {
      if (iscontrol(static_cast<unsigned char>(c))) c = ' ';
    }
  }
  for (size_t a = 0; a < cfg.areas.size(); ++a) {
    if (originline(cfg.origin, cfg.areas[a].addr).size() > maxoriginline) {
      const size_t n = seen[korigin] != 0 ? seen[korigin] : arealines[a];
      return bad(n, "the origin line \"" + originline(cfg.origin, cfg.areas[a].addr) +
                        "\" is over " + std::to_string(maxoriginline) + " bytes");
    }
  }
  out = std::move(cfg);
  return std::nullopt;
}

bool havepostcfg() { return pathexists(findfixedname(postcfgfile)); }

outcome readpostcfg(const netlist& nets, const std::string& board,
                    std::optional<postsettings>& out) {
  const std::string name = findfixedname(postcfgfile);
  if (!pathexists(name)) return std::nullopt;
  std::FILE* f = openread(name);
  if (f == nullptr) return failure{"Error opening " + std::string(postcfgfile) + "!\n"};
  filesource src(f);
  dosreader in(src);
  postsettings cfg;
  if (outcome o = parsepostcfg(in, nets, board, cfg)) return o;
  out = std::move(cfg);
  return std::nullopt;
}

}  // namespace orv
