// A reader of type 2+ packets for the tests and the fuzz targets, written
// from the packet layout (FTS-0001, FSC-0048) and not from the program's
// writer: every header field, every field of each packed message, and the
// text.
#ifndef ORVANTIS_TESTS_SUPPORT_PKTREADER_H_
#define ORVANTIS_TESTS_SUPPORT_PKTREADER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packet.h"

namespace orv::test {

struct pktheader {
  unsigned orignode, destnode, year, month, day, hour, minute, second, baud, type;
  unsigned orignet, destnet, productlow, revmajor;
  std::string password;  // the 8 bytes as they are
  unsigned qorigzone, qdestzone, auxnet, cwcopy, producthigh, revminor, cw;
  unsigned origzone, destzone, origpoint, destpoint;
  std::string productdata;  // 4 bytes
};

struct pktmessage {
  unsigned type, orignode, destnode, orignet, destnet, attr, cost;
  std::string datetime, to, from, subject, text;
  /// The text's lines, each without its CR.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t cr = text.find('\r', at);
      if (cr == std::string::npos) cr = text.size();
      out.push_back(text.substr(at, cr - at));
      at = cr + 1;
    }
    return out;
  }
};

struct packet {
  pktheader header{};
  std::vector<pktmessage> messages;
  std::string error;  // empty when the packet is whole and well formed
};

inline packet readpacket(std::string_view b) {
  packet p;
  size_t at = 0;
  auto fail = [&](const std::string& why) {
    if (p.error.empty()) p.error = why + " at offset " + std::to_string(at);
  };
  auto word = [&]() -> unsigned {
    if (b.size() - at < 2) {
      fail("short word");
      at = b.size();
      return 0;
    }
    unsigned w = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
    at += 2;
    return w;
  };
  auto byte = [&]() -> unsigned {
    if (at >= b.size()) {
      fail("short byte");
      return 0;
    }
    return static_cast<unsigned char>(b[at++]);
  };
  auto bytes = [&](size_t n) {
    if (b.size() - at < n) {
      fail("short field");
      at = b.size();
      return std::string();
    }
    std::string s(b.substr(at, n));
    at += n;
    return s;
  };
  // A NUL-terminated field of at most `max` bytes before its NUL.
  auto zstring = [&](size_t max) {
    size_t nul = b.find('\0', at);
    if (nul == std::string_view::npos) {
      fail("field without its NUL");
      at = b.size();
      return std::string();
    }
    if (nul - at > max) fail("field over " + std::to_string(max) + " bytes");
    std::string s(b.substr(at, nul - at));
    at = nul + 1;
    return s;
  };
  pktheader& h = p.header;
  h.orignode = word(), h.destnode = word(), h.year = word(), h.month = word(), h.day = word();
  h.hour = word(), h.minute = word(), h.second = word(), h.baud = word(), h.type = word();
  h.orignet = word(), h.destnet = word(), h.productlow = byte(), h.revmajor = byte();
  h.password = bytes(maxpassword);
  h.qorigzone = word(), h.qdestzone = word(), h.auxnet = word(), h.cwcopy = word();
  h.producthigh = byte(), h.revminor = byte(), h.cw = word();
  h.origzone = word(), h.destzone = word(), h.origpoint = word(), h.destpoint = word();
  h.productdata = bytes(4);
  for (;;) {
    const unsigned type = word();
    if (!p.error.empty()) break;
    if (type == 0) {
      if (at != b.size()) fail("bytes behind the end of the packet");
      break;
    }
    pktmessage m{};
    m.type = type;
    m.orignode = word(), m.destnode = word(), m.orignet = word(), m.destnet = word();
    m.attr = word(), m.cost = word();
    m.datetime = zstring(datetimesize);
    m.to = zstring(maxname);
    m.from = zstring(maxname);
    m.subject = zstring(maxsubject);
    m.text = zstring(std::string::npos);
    if (!p.error.empty()) break;
    p.messages.push_back(std::move(m));
  }
  return p;
}

}  // namespace orv::test

#endif  // ORVANTIS_TESTS_SUPPORT_PKTREADER_H_
