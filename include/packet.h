// FidoNet packets of type 2+ (FSC-0048 over FTS-0001): the 58-byte header,
// packed messages, the two NUL bytes that end a packet, and the addresses
// and names they carry. All numbers are little-endian 16-bit words.
#ifndef ORVANTIS_PACKET_H_
#define ORVANTIS_PACKET_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dates.h"

namespace orv {

/// The address of a node: zone:net/node (a board posts as a node, point 0).
struct ftnaddr {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  friend bool operator==(const ftnaddr&, const ftnaddr&) = default;
};

/// Parses "zone:net/node", optionally followed by ".0": zone 1-65535, net
/// 0-65534 (a type 2+ header reads net 65535 as a point's), node 0-65535,
/// decimal digits only. Nothing for anything else (a
/// point other than 0, a "@domain", blanks, signs).
std::optional<ftnaddr> parseaddr(std::string_view text);

/// "zone:net/node".
std::string addrtext(const ftnaddr& a);

inline constexpr size_t packetheadersize = 58;
/// The product code of programs without one of their own in the FTSC list.
inline constexpr uint16_t productcode = 0xFE;
/// The capability word: bit 0, type 2+.
inline constexpr uint16_t capability = 0x0001;
/// Longest names and subject of a packed message, without their NUL (the
/// Subject setting and its part number are held to it in post.h).
inline constexpr size_t maxname = 35;
inline constexpr size_t maxsubject = 71;
inline constexpr size_t maxpassword = 8;
/// The date and time of a packed message, "DD Mon YY  HH:MM:SS", without
/// its NUL.
inline constexpr size_t datetimesize = 19;

/// The header of a packet from `addr` to `addr` (a packet for the board's
/// own tosser) made at the local time `day`, `time`, with `password` (at
/// most 8 bytes, NUL-padded). The program's version `major`.`minor` goes
/// into the revision bytes.
std::string packetheader(const ftnaddr& addr, const date& day, const timeofday& time,
                         std::string_view password, int major, int minor);

/// The date and time of a packed message: "DD Mon YY  HH:MM:SS".
std::string messagedate(const date& day, const timeofday& time);

/// One packed message of type 2 from `addr` to `addr`, attribute 0, cost
/// 0, with the NUL-terminated date, names, subject and text. The names,
/// subject and text must hold no NUL byte.
std::string packedmessage(const ftnaddr& addr, std::string_view datetime, std::string_view to,
                          std::string_view from, std::string_view subject, std::string_view text);

/// What follows the last packed message.
inline constexpr std::string_view packetend{"\0\0", 2};

/// The 8 upper-case hex digits of `serial` followed by `extension` (".PKT").
std::string hexname(uint32_t serial, std::string_view extension);

}  // namespace orv

#endif  // ORVANTIS_PACKET_H_
