#include "packet.h"

#include <cstdio>

namespace orv {

namespace {

void putword(std::string& out, uint16_t w) {
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>(w >> 8);
}

void putz(std::string& out, std::string_view text) {
  out.append(text);
  out += '\0';
}

// A decimal number of at most five digits up to `max`; `text` loses it.
std::optional<uint16_t> takenumber(std::string_view& text, uint32_t min, uint32_t max) {
  size_t n = 0;
  uint32_t v = 0;
  while (n < text.size() && n < 6 && text[n] >= '0' && text[n] <= '9') {
    v = v * 10 + static_cast<uint32_t>(text[n] - '0');
    ++n;
  }
  if (n == 0 || n > 5 || v < min || v > max) return std::nullopt;
  text.remove_prefix(n);
  return static_cast<uint16_t>(v);
}

bool takechar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<ftnaddr> parseaddr(std::string_view text) {
  ftnaddr a;
  auto zone = takenumber(text, 1, 65535);
  if (!zone || !takechar(text, ':')) return std::nullopt;
  // Net 65535 (0xFFFF) in a type 2+ header's origin net means a point,
  // whose net is in AuxNet.
  auto net = takenumber(text, 0, 65534);
  if (!net || !takechar(text, '/')) return std::nullopt;
  auto node = takenumber(text, 0, 65535);
  if (!node) return std::nullopt;
  if (takechar(text, '.')) {
    auto point = takenumber(text, 0, 0);
    if (!point) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  a.zone = *zone;
  a.net = *net;
  a.node = *node;
  return a;
}

std::string addrtext(const ftnaddr& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
}

std::string packetheader(const ftnaddr& addr, const date& day, const timeofday& time,
                         std::string_view password, int major, int minor) {
  std::string h;
  h.reserve(packetheadersize);
  putword(h, addr.node);  // 0x00 origin node
  putword(h, addr.node);  // 0x02 destination node
  putword(h, static_cast<uint16_t>(day.year));
  putword(h, static_cast<uint16_t>(day.mon - 1));  // months count from 0
  putword(h, static_cast<uint16_t>(day.day));
  putword(h, static_cast<uint16_t>(time.hour));
  putword(h, static_cast<uint16_t>(time.minute));
  putword(h, static_cast<uint16_t>(time.second));
  putword(h, 0);                               // 0x10 baud
  putword(h, 2);                               // 0x12 packet type
  putword(h, addr.net);                        // 0x14 origin net
  putword(h, addr.net);                        // 0x16 destination net
  h += static_cast<char>(productcode & 0xFF);  // 0x18
  h += static_cast<char>(major);               // 0x19
  std::string pw(password.substr(0, maxpassword));
  pw.resize(maxpassword, '\0');
  h += pw;                // 0x1A
  putword(h, addr.zone);  // 0x22 origin zone, QMail's place
  putword(h, addr.zone);  // 0x24 destination zone
  putword(h, 0);          // 0x26 AuxNet: not a point
  // 0x28 the capability word byte-swapped: receivers take the header for
  // 2+ only when it matches the word at 0x2C.
  putword(h, static_cast<uint16_t>((capability >> 8) | ((capability & 0xFF) << 8)));
  h += static_cast<char>(productcode >> 8);  // 0x2A
  h += static_cast<char>(minor);             // 0x2B
  putword(h, capability);                    // 0x2C
  putword(h, addr.zone);                     // 0x2E origin zone, FrontDoor's place
  putword(h, addr.zone);                     // 0x30 destination zone
  putword(h, 0);                             // 0x32 origin point
  putword(h, 0);                             // 0x34 destination point
  h.append(4, '\0');                         // 0x36 product data
  return h;
}

std::string messagedate(const date& day, const timeofday& time) {
  char s[40];
  const int64_t m = day.mon >= 1 && day.mon <= 12 ? day.mon - 1 : 0;
  std::snprintf(s, sizeof s, "%02d %s %02d  %02d:%02d:%02d", static_cast<int>(day.day % 100),
                monthnames[m], static_cast<int>(((day.year % 100) + 100) % 100),
                static_cast<int>(time.hour % 100), static_cast<int>(time.minute % 100),
                static_cast<int>(time.second % 100));
  return s;
}

std::string packedmessage(const ftnaddr& addr, std::string_view datetime, std::string_view to,
                          std::string_view from, std::string_view subject, std::string_view text) {
  std::string m;
  m.reserve(14 + datetimesize + 1 + to.size() + from.size() + subject.size() + text.size() + 4);
  putword(m, 2);  // message type
  putword(m, addr.node);
  putword(m, addr.node);
  putword(m, addr.net);
  putword(m, addr.net);
  putword(m, 0);  // attributes: none for echomail
  putword(m, 0);  // cost
  putz(m, datetime.substr(0, datetimesize));
  putz(m, to);
  putz(m, from);
  putz(m, subject);
  putz(m, text);
  return m;
}

std::string hexname(uint32_t serial, std::string_view extension) {
  char s[16];
  std::snprintf(s, sizeof s, "%08X", static_cast<unsigned>(serial));
  return std::string(s).append(extension);
}

}  // namespace orv
