// The packet format: addresses, the 58-byte header, packed messages, names.
#include "packet.h"

#include <gtest/gtest.h>

#include <string>

#include "pktreader.h"

namespace orv {
namespace {

// Checks the packet writer from both ends: parseaddr and addrtext turn address text into an
// ftnaddr and back, while packetheader and packedmessage build bytes that are joined with
// packetend and decoded by test::readpacket. Fields are then compared one by one, with raw offsets
// checked where the byte order or padding itself matters. The table pins the ranges: zone 1 to
// 65535, net 0 to 65534, node 0 to 65535, at most five digits each, and a point only if it is
// zero.
TEST(Address, ParsesNodesOnly) {
  struct {
    const char* text;
    bool good;
    ftnaddr want;
  } cases[] = {
      {"2:250/1", true, {2, 250, 1}},
      {"1:0/0", true, {1, 0, 0}},
      {"65535:65534/65535", true, {65535, 65534, 65535}},
      // Net 0xFFFF in a packet header is a point's: its net is AuxNet's.
      {"65535:65535/65535", false, {}},
      {"2:65535/1", false, {}},
      {"2:250/1.0", true, {2, 250, 1}},
      {"002:0250/00001", true, {2, 250, 1}},
      {"0:250/1", false, {}},
      {"65536:1/1", false, {}},
      {"2:65536/1", false, {}},
      {"2:250/65536", false, {}},
      {"2:250/1.5", false, {}},
      {"2:250/1.00", true, {2, 250, 1}},
      {"2:250/1.", false, {}},
      {"2:250/1@fidonet", false, {}},
      {"2:250/1.0@fidonet", false, {}},
      {"250/1", false, {}},
      {"2:250", false, {}},
      {"2:250/", false, {}},
      {":250/1", false, {}},
      {"+2:250/1", false, {}},
      {"2:-250/1", false, {}},
      {"2 :250/1", false, {}},
      {"2:250/1 ", false, {}},
      {"2:250/000001", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    const std::optional<ftnaddr> a = parseaddr(c.text);
    EXPECT_EQ(c.good, a.has_value()) << c.text;
    // The value is read only when parsing succeeded, since dereferencing an empty optional is
    // undefined; a wrong result has already been reported above.
    if (a && c.good) {
      EXPECT_EQ(c.want, *a) << c.text;
    }
  }
  EXPECT_EQ("2:250/1", addrtext({2, 250, 1}));
  EXPECT_EQ("65535:0/65535", addrtext({65535, 0, 65535}));
}

TEST(Packet, HeaderFields) {
  // One address serves as origin and destination. Net 0x1234 and node 0xABCD have unlike bytes, so
  // a swapped byte order or a mix-up of net and node shows.
  const std::string h =
      packetheader({2, 0x1234, 0xABCD}, {21, 12, 2026}, {23, 5, 9}, "SECRET", 1, 1);
  ASSERT_EQ(packetheadersize, h.size());
  // The header alone is no whole packet: the reader reports an error unless the end marker
  // follows.
  const test::packet p = test::readpacket(h + std::string(packetend));
  ASSERT_EQ("", p.error);
  const test::pktheader& f = p.header;
  EXPECT_EQ(0xABCDu, f.orignode);
  EXPECT_EQ(0xABCDu, f.destnode);
  EXPECT_EQ(2026u, f.year);
  EXPECT_EQ(11u, f.month) << "months count from 0";
  EXPECT_EQ(21u, f.day);
  EXPECT_EQ(23u, f.hour);
  EXPECT_EQ(5u, f.minute);
  EXPECT_EQ(9u, f.second);
  EXPECT_EQ(0u, f.baud);
  EXPECT_EQ(2u, f.type);
  EXPECT_EQ(0x1234u, f.orignet);
  EXPECT_EQ(0x1234u, f.destnet);
  EXPECT_EQ(0xFEu, f.productlow);
  EXPECT_EQ(0u, f.producthigh);
  EXPECT_EQ(1u, f.revmajor);
  EXPECT_EQ(1u, f.revminor);
  // The explicit length keeps the padding: SECRET is 6 bytes, so 2 NULs fill the field of 8.
  EXPECT_EQ(std::string("SECRET\0\0", 8), f.password);
  EXPECT_EQ(2u, f.qorigzone);
  EXPECT_EQ(2u, f.qdestzone);
  EXPECT_EQ(2u, f.origzone);
  EXPECT_EQ(2u, f.destzone);
  EXPECT_EQ(0u, f.auxnet);
  EXPECT_EQ(0x0001u, f.cw);
  EXPECT_EQ(0x0100u, f.cwcopy) << "the capability word byte-swapped";
  EXPECT_EQ(0u, f.origpoint);
  EXPECT_EQ(0u, f.destpoint);
  EXPECT_EQ(std::string(4, '\0'), f.productdata);
  // The capability word's bytes as receivers compare them.
  EXPECT_EQ(std::string("\x00\x01", 2), h.substr(0x28, 2));
  // The low byte goes first, so 0x0001 is stored here as 01 00, and its swapped copy at 0x28 as 00
  // 01.
  EXPECT_EQ(std::string("\x01\x00", 2), h.substr(0x2C, 2));
  // A password of 8 bytes has no NUL; no password is 8 NULs.
  EXPECT_EQ("ABCDEFGH",
            packetheader({1, 1, 1}, {1, 1, 2000}, {}, "ABCDEFGH", 1, 1).substr(0x1A, 8));
  EXPECT_EQ(std::string(8, '\0'),
            packetheader({1, 1, 1}, {1, 1, 2000}, {}, "", 1, 1).substr(0x1A, 8));
}

TEST(Packet, MessageFields) {
  const std::string when = messagedate({5, 1, 1993}, {2, 34, 56});
  EXPECT_EQ("05 Jan 93  02:34:56", when);
  EXPECT_EQ("31 Dec 00  23:59:59", messagedate({31, 12, 2000}, {23, 59, 59}));
  // The longest texts that fit: with their closing NUL they take 36 and 72 bytes.
  const std::string to(35, 'T');
  const std::string subject(71, 'S');
  const std::string bytes = packetheader({2, 250, 1}, {5, 1, 1993}, {2, 34, 56}, "", 1, 1) +
                            packedmessage({2, 250, 1}, when, to, "ORVANTIS", subject,
                                          "AREA:X\r\x01MSGID: 2:250/1 1\rText\r") +
                            packedmessage({2, 250, 1}, when, "All", "Me", "Two", "") +
                            std::string(packetend);
  const test::packet p = test::readpacket(bytes);
  ASSERT_EQ("", p.error);
  // Stops the test here on a wrong count, because the checks below index both messages.
  ASSERT_EQ(2u, p.messages.size());
  const test::pktmessage& m = p.messages[0];
  EXPECT_EQ(2u, m.type);
  EXPECT_EQ(1u, m.orignode);
  EXPECT_EQ(1u, m.destnode);
  EXPECT_EQ(250u, m.orignet);
  EXPECT_EQ(250u, m.destnet);
  EXPECT_EQ(0u, m.attr);
  EXPECT_EQ(0u, m.cost);
  EXPECT_EQ("05 Jan 93  02:34:56", m.datetime);
  EXPECT_EQ(to, m.to);
  EXPECT_EQ("ORVANTIS", m.from);
  EXPECT_EQ(subject, m.subject);
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((std::vector<std::string>{"AREA:X", "\x01MSGID: 2:250/1 1", "Text"}), m.lines());
  EXPECT_EQ("", p.messages[1].text);
  EXPECT_EQ("Two", p.messages[1].subject);
  // The reader finds a packet without its end.
  EXPECT_NE("", test::readpacket(bytes.substr(0, bytes.size() - 1)).error);
}

TEST(Packet, Names) {
  // Zero still gives eight digits, so each name keeps the 8.3 form.
  EXPECT_EQ("00000000.PKT", hexname(0, ".PKT"));
  EXPECT_EQ("B2914C00.TMP", hexname(0xB2914C00u, ".TMP"));
  EXPECT_EQ("FFFFFFFF.PKT", hexname(0xFFFFFFFFu, ".PKT"));
}

}  // namespace
}  // namespace orv
