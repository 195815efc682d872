/*
 * Reads ORVPOST.CFG into a postsettings and stops at the first error, which it returns as a
 * message ready to print. readpostcfg finds and opens the file, and parsepostcfg takes its lines
 * one by one, looking each keyword up in the postkeywords table that drives the general checks.
 * What depends on the whole file, such as a default address or the length of the origin line, is
 * settled after the last line. The caller's settings are written only on success.
 */
#include "postcfg.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

#include "ezy/messages.h"
#include "platform.h"

namespace orv {

namespace {

constexpr size_t nkeywords = std::size(postkeywords);

// The place of a keyword in the table; a name that is not there does not
// compile.
consteval size_t keywordindex(std::string_view name) {
  for (size_t k = 0; k < nkeywords; ++k) {
    if (postkeywords[k].name == name) return k;
  }
  throw "not a keyword of ORVPOST.CFG";
}

// Address and Area are read on their own; every other keyword's value goes
// into its setting, so a row without one does not compile.
consteval bool everysettinghome() {
  for (const postkeyword& k : postkeywords) {
    const bool own = k.name == "Address" || k.name == "Area";
    // Wrong both ways: a general keyword with no field would lose its value, and Address or Area
    // with one would be stored twice.
    if ((k.field == nullptr) != own) return false;
  }
  return true;
}
static_assert(everysettinghome(), "a keyword of ORVPOST.CFG without its setting");

// Found by name at compile time, so the rows of the table can change order without touching the
// parser.
constexpr size_t kinbound = keywordindex("Inbound");
constexpr size_t kaddress = keywordindex("Address");
constexpr size_t karea = keywordindex("Area");
constexpr size_t korigin = keywordindex("Origin");

// An echo tag as long as Ezycom keeps one: the wider of its records' tags.
constexpr size_t maxtag = std::max(ezy::messagefield::areatag_w, ezy::messagefield110::areatag_w);

// The keyword's place in the table, or nkeywords.
size_t findkeyword(std::string_view word) {
  for (size_t k = 0; k < nkeywords; ++k) {
    // Case is ignored here, unlike in keywordindex: INBOUND in the file finds the row Inbound.
    if (sameignoringcase(postkeywords[k].name, word)) return k;
  }
  return nkeywords;
}

// Bytes from 0x80 up pass, so CP437 and UTF-8 text can stand in a value.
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
    // Blanks at the end of `s` leave b at s.size(), and no word is added. No word is ever empty,
    // which the parser relies on when it takes the first byte of a letter or a tag.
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

std::string quoted(std::string_view text) { return cuttext(text, "\""); }

// The error when `what`, `size` bytes long, is over `longest` bytes.
std::optional<failure> overlong(size_t line, const std::string& what, size_t size, size_t longest) {
  if (size <= longest) return std::nullopt;
  return bad(line, what + " is over " + std::to_string(longest) + " bytes");
}

std::string addrhelp(std::string_view text) {
  return quoted(text) + " is no node address (zone:net/node)";
}

}  // namespace

// `quote` goes on both sides of what is kept, and the size named is that of the whole text: one of
// 300 bytes, if over maxquote, ends in " (cut, 300 bytes)". The cut counts bytes, so it can split
// a UTF-8 character.
std::string cuttext(std::string_view text, std::string_view quote) {
  std::string s(quote);
  s.append(text.substr(0, maxquote)).append(quote);
  if (text.size() > maxquote) s.append(" (cut, " + std::to_string(text.size()) + " bytes)");
  return s;
}

// parsepostcfg measures this same line against maxoriginline and messagetext writes it, so the
// length checked is the length posted.
std::string originline(const std::string& origin, const ftnaddr& addr) {
  return " * Origin: " + origin + " (" + addrtext(addr) + ")";
}

outcome parsepostcfg(dosreader& in, const netlist& nets, const std::string& board,
                     postsettings& out) {
  postsettings cfg;
  // Lines count from 1, so 0 means the keyword has not come yet.
  std::array<size_t, nkeywords> seen{};  // the line of each keyword's first use
  std::optional<ftnaddr> address;
  std::vector<size_t> arealines;
  std::vector<bool> ownaddr;
  std::string line;
  for (size_t n = 1; in.line(line); ++n) {
    std::string_view s(line);
    // Notepad starts a UTF-8 file with a byte-order mark.
    if (n == 1 && s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    while (!s.empty() && isblankbyte(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isblankbyte(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // A semicolon opens a comment only as the first byte after the blanks; further on it belongs
    // to the value.
    if (s.empty() || s.front() == ';') continue;
    // "Area  E TAG" parts into the word "Area" and the value "E TAG". Blanks at the line's end are
    // gone already, so the value is empty only when the keyword stands alone.
    size_t end = 0;
    while (end < s.size() && !isblankbyte(static_cast<unsigned char>(s[end]))) ++end;
    const std::string_view word = s.substr(0, end);
    std::string_view value = s.substr(end);
    while (!value.empty() && isblankbyte(static_cast<unsigned char>(value.front()))) {
      value.remove_prefix(1);
    }
    const size_t k = findkeyword(word);
    if (k == nkeywords) return bad(n, "unknown keyword " + quoted(word));
    const postkeyword& key = postkeywords[k];
    const std::string name(key.name);
    if (!key.repeats && seen[k] != 0) {
      return bad(n, name + " is given twice (first in line " + std::to_string(seen[k]) + ")");
    }
    // A keyword that repeats keeps the line of its first use.
    if (seen[k] == 0) seen[k] = n;
    if (value.empty()) return bad(n, name + " has no value");
    // A longest of 0 sets no limit.
    if (key.longest != 0) {
      if (auto o = overlong(n, name, value.size(), key.longest)) return o;
    }
    if (!key.controls && hascontrol(value)) return bad(n, name + " holds a control byte");
    if (key.field != nullptr) cfg.*key.field = std::string(value);
    if (k == kaddress) {
      address = parseaddr(value);
      if (!address) return bad(n, addrhelp(value));
    } else if (k == karea) {
      const std::vector<std::string_view> w = words(value);
      if (w.size() < 2 || w.size() > 3) {
        return bad(n, "Area takes a group letter, an echo tag and maybe an address");
      }
      if (w[0].size() != 1) return bad(n, quoted(w[0]) + " is no group letter");
      const auto letter = static_cast<unsigned char>(w[0][0]);
      bool listed = false;
      // The groups of a netlist count from 1. The letter must match exactly, case included.
      for (size_t y = 1; y <= nets.numgroups(); ++y) listed = listed || nets.grp[y] == letter;
      if (!listed) return bad(n, "ORVANTIS.CFG lists no network of letter " + std::string(w[0]));
      for (size_t a = 0; a < cfg.areas.size(); ++a) {
        if (cfg.areas[a].letter == letter) {
          return bad(n, "the letter " + std::string(w[0]) + " is given twice (first in line " +
                            std::to_string(arealines[a]) + ")");
        }
      }
      const std::string_view tag = w[1];
      if (auto o = overlong(n, "the echo tag", tag.size(), maxtag)) return o;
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
      // arealines and ownaddr run parallel to cfg.areas: all three must grow together, as the
      // index of an area is used in each.
      arealines.push_back(n);
      ownaddr.push_back(w.size() == 3);
    }
  }
  if (seen[kinbound] == 0) return bad("no Inbound line");
  // Done after the last line, so an Address line may stand below the Area lines it serves. Its
  // absence is an error only when some area names no address of its own.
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
  // The address is part of the origin line, so the same origin can fit for one area and be too
  // long for another. The error names the Origin line if there is one, else the Area line, since
  // the board name has no line to point at.
  for (size_t a = 0; a < cfg.areas.size(); ++a) {
    const std::string origin = originline(cfg.origin, cfg.areas[a].addr);
    const size_t n = seen[korigin] != 0 ? seen[korigin] : arealines[a];
    if (auto o = overlong(n, "the origin line " + quoted(origin), origin.size(), maxoriginline)) {
      return o;
    }
  }
  out = std::move(cfg);
  return std::nullopt;
}

bool havepostcfg() { return pathexists(findfixedname(postcfgfile)); }

// No file is no error: the result is success and `out` stays as it was, so the caller can tell a
// missing file from one that was read.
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
