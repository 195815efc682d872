// MESSAGES.EZY: one record per message area, back to back, no header.
// Ezycom 1.02 writes 177-byte records (MESSAGERECORD); Ezycom 1.10 and every
// later version write 272-byte records (MESSAGERECORD110) with a longer tag
// and the group at another offset. Two- and four-byte fields are
// little-endian unsigned. Each field is decoded from and encoded at its byte
// offset, so the host's struct layout and byte order never matter.
#ifndef ORVANTIS_EZY_MESSAGES_H_
#define ORVANTIS_EZY_MESSAGES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace orv::ezy {

/// The two record layouts of MESSAGES.EZY.
enum class arealayout {
  ezy102,  // Ezycom 1.02: 177-byte records
  ezy110,  // Ezycom 1.10 and later: 272-byte records
};

// Offsets and widths of the 1.02 record's fields, in file order.
namespace messagefield {
inline constexpr size_t namelength = 0, namelength_w = 1;
inline constexpr size_t name = 1, name_w = 30;
inline constexpr size_t arealength = 31, arealength_w = 1;
inline constexpr size_t areatag = 32, areatag_w = 30;
inline constexpr size_t qwkname = 62, qwkname_w = 13;
inline constexpr size_t typ = 75, typ_w = 1;
inline constexpr size_t msgkinds = 76, msgkinds_w = 1;
inline constexpr size_t attribute = 77, attribute_w = 1;
inline constexpr size_t attribute2 = 78, attribute2_w = 1;
inline constexpr size_t attribute3 = 79, attribute3_w = 1;
inline constexpr size_t dayskill = 80, dayskill_w = 1;
inline constexpr size_t recvkill = 81, recvkill_w = 1;
inline constexpr size_t countkill = 82, countkill_w = 2;
inline constexpr size_t kilobytekill = 84, kilobytekill_w = 2;
inline constexpr size_t readsecurity = 86, readsecurity_w = 2;
inline constexpr size_t readflags = 88, readflags_w = 4;
inline constexpr size_t writesecurity = 92, writesecurity_w = 2;
inline constexpr size_t writeflags = 94, writeflags_w = 4;
inline constexpr size_t sysopsecurity = 98, sysopsecurity_w = 2;
inline constexpr size_t sysopflags = 100, sysopflags_w = 4;
inline constexpr size_t originline = 104, originline_w = 51;
inline constexpr size_t originaddress = 155, originaddress_w = 1;
inline constexpr size_t seenby = 156, seenby_w = 2;
inline constexpr size_t areagroup = 158, areagroup_w = 1;
inline constexpr size_t messgroup = 159, messgroup_w = 1;
inline constexpr size_t destnodes = 160, destnodes_w = 16;
inline constexpr size_t echomailfeed = 176, echomailfeed_w = 1;
}  // namespace messagefield

inline constexpr size_t messagerecordsize = 177;

// Offsets and widths of the 1.10 record's fields, in file order. Each
// security setting is a level and two flag sets.
namespace messagefield110 {
inline constexpr size_t namelength = 0, namelength_w = 1;
inline constexpr size_t name = 1, name_w = 30;
inline constexpr size_t arealength = 31, arealength_w = 1;
inline constexpr size_t areatag = 32, areatag_w = 75;
inline constexpr size_t qwkname = 107, qwkname_w = 13;
inline constexpr size_t typ = 120, typ_w = 1;
inline constexpr size_t msgkinds = 121, msgkinds_w = 1;
inline constexpr size_t attribute = 122, attribute_w = 1;
inline constexpr size_t attribute2 = 123, attribute2_w = 1;
inline constexpr size_t attribute3 = 124, attribute3_w = 1;
inline constexpr size_t dayskill = 125, dayskill_w = 1;
inline constexpr size_t recvkill = 126, recvkill_w = 1;
inline constexpr size_t countkill = 127, countkill_w = 2;
inline constexpr size_t kilobytekill = 129, kilobytekill_w = 2;
inline constexpr size_t readsecurity = 131, readsecurity_w = 2;
inline constexpr size_t readflags = 133, readflags_w = 4;
inline constexpr size_t readflags2 = 137, readflags2_w = 4;
inline constexpr size_t writesecurity = 141, writesecurity_w = 2;
inline constexpr size_t writeflags = 143, writeflags_w = 4;
inline constexpr size_t writeflags2 = 147, writeflags2_w = 4;
inline constexpr size_t sysopsecurity = 151, sysopsecurity_w = 2;
inline constexpr size_t sysopflags = 153, sysopflags_w = 4;
inline constexpr size_t sysopflags2 = 157, sysopflags2_w = 4;
inline constexpr size_t minimumage = 161, minimumage_w = 1;
inline constexpr size_t originline = 162, originline_w = 51;
inline constexpr size_t originaddress = 213, originaddress_w = 1;
inline constexpr size_t seenby = 214, seenby_w = 4;
inline constexpr size_t areagroup = 218, areagroup_w = 1;
inline constexpr size_t messgroup = 219, messgroup_w = 1;
inline constexpr size_t altgroups = 220, altgroups_w = 3;
inline constexpr size_t echomailfeed = 223, echomailfeed_w = 1;
inline constexpr size_t destnodes = 224, destnodes_w = 16;
inline constexpr size_t freespace = 240, freespace_w = 32;
}  // namespace messagefield110

inline constexpr size_t messagerecordsize110 = 272;

namespace detail {

template <class T>
struct fieldwidth;
template <>
struct fieldwidth<uint8_t> {
  static constexpr size_t value = 1;
};
template <>
struct fieldwidth<uint16_t> {
  static constexpr size_t value = 2;
};
template <>
struct fieldwidth<uint32_t> {
  static constexpr size_t value = 4;
};
template <size_t N>
struct fieldwidth<std::array<unsigned char, N>> {
  static constexpr size_t value = N;
};

inline void get(uint8_t& v, const unsigned char* p) { v = p[0]; }
inline void get(uint16_t& v, const unsigned char* p) {
  v = static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void get(uint32_t& v, const unsigned char* p) {
  v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
      (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
template <size_t N>
void get(std::array<unsigned char, N>& v, const unsigned char* p) {
  for (size_t i = 0; i < N; ++i) v[i] = p[i];
}

inline void put(uint8_t v, unsigned char* p) { p[0] = v; }
inline void put(uint16_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put(uint32_t v, unsigned char* p) {
  for (size_t i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
template <size_t N>
void put(const std::array<unsigned char, N>& v, unsigned char* p) {
  for (size_t i = 0; i < N; ++i) p[i] = v[i];
}

/// The used part of a tag field: its first min(length, width) bytes.
template <size_t N>
std::string_view usedpart(uint8_t length, const std::array<unsigned char, N>& field) {
  return {reinterpret_cast<const char*>(field.data()), length < N ? size_t{length} : N};
}

// Whether the fields `R::eachfield` lists start where the one before ends,
// have the widths of their types, and end the record: no gaps, no padding.
template <class R>
constexpr bool contiguous() {
  R r{};
  size_t at = 0;
  bool ok = true;
  R::eachfield(r, [&](auto& field, size_t offset, size_t width) {
    using T = std::remove_cvref_t<decltype(field)>;
    ok = ok && offset == at && width == fieldwidth<T>::value;
    at = offset + width;
  });
  return ok && at == R::recordsize;
}

}  // namespace detail

/// One message area of Ezycom 1.02, every field decoded.
struct MESSAGERECORD {
  static constexpr size_t recordsize = messagerecordsize;

  uint8_t namelength;
  std::array<unsigned char, 30> name;
  uint8_t arealength;
  std::array<unsigned char, 30> areatag;
  std::array<unsigned char, 13> qwkname;
  uint8_t typ;
  uint8_t msgkinds;
  uint8_t attribute;
  uint8_t attribute2;
  uint8_t attribute3;
  uint8_t dayskill;
  uint8_t recvkill;
  uint16_t countkill;
  uint16_t kilobytekill;
  uint16_t readsecurity;
  uint32_t readflags;
  uint16_t writesecurity;
  uint32_t writeflags;
  uint16_t sysopsecurity;
  uint32_t sysopflags;
  std::array<unsigned char, 51> originline;
  uint8_t originaddress;
  uint16_t seenby;
  uint8_t areagroup;
  uint8_t messgroup;
  std::array<unsigned char, 16> destnodes;
  uint8_t echomailfeed;

  /// The area's echo tag: the used part of `areatag`, at most 30 bytes.
  std::string_view tag() const { return detail::usedpart(arealength, areatag); }

  /// Calls op(field, offset, width) for every field of `r`, in file order.
  template <class Record, class Op>
  static constexpr void eachfield(Record& r, Op&& op) {
    namespace f = messagefield;
    op(r.namelength, f::namelength, f::namelength_w);
    op(r.name, f::name, f::name_w);
    op(r.arealength, f::arealength, f::arealength_w);
    op(r.areatag, f::areatag, f::areatag_w);
    op(r.qwkname, f::qwkname, f::qwkname_w);
    op(r.typ, f::typ, f::typ_w);
    op(r.msgkinds, f::msgkinds, f::msgkinds_w);
    op(r.attribute, f::attribute, f::attribute_w);
    op(r.attribute2, f::attribute2, f::attribute2_w);
    op(r.attribute3, f::attribute3, f::attribute3_w);
    op(r.dayskill, f::dayskill, f::dayskill_w);
    op(r.recvkill, f::recvkill, f::recvkill_w);
    op(r.countkill, f::countkill, f::countkill_w);
    op(r.kilobytekill, f::kilobytekill, f::kilobytekill_w);
    op(r.readsecurity, f::readsecurity, f::readsecurity_w);
    op(r.readflags, f::readflags, f::readflags_w);
    op(r.writesecurity, f::writesecurity, f::writesecurity_w);
    op(r.writeflags, f::writeflags, f::writeflags_w);
    op(r.sysopsecurity, f::sysopsecurity, f::sysopsecurity_w);
    op(r.sysopflags, f::sysopflags, f::sysopflags_w);
    op(r.originline, f::originline, f::originline_w);
    op(r.originaddress, f::originaddress, f::originaddress_w);
    op(r.seenby, f::seenby, f::seenby_w);
    op(r.areagroup, f::areagroup, f::areagroup_w);
    op(r.messgroup, f::messgroup, f::messgroup_w);
    op(r.destnodes, f::destnodes, f::destnodes_w);
    op(r.echomailfeed, f::echomailfeed, f::echomailfeed_w);
  }
};

/// One message area of Ezycom 1.10 and later, every field decoded.
struct MESSAGERECORD110 {
  static constexpr size_t recordsize = messagerecordsize110;

  uint8_t namelength;
  std::array<unsigned char, 30> name;
  uint8_t arealength;
  std::array<unsigned char, 75> areatag;
  std::array<unsigned char, 13> qwkname;
  uint8_t typ;
  uint8_t msgkinds;
  uint8_t attribute;
  uint8_t attribute2;
  uint8_t attribute3;
  uint8_t dayskill;
  uint8_t recvkill;
  uint16_t countkill;
  uint16_t kilobytekill;
  uint16_t readsecurity;
  uint32_t readflags;
  uint32_t readflags2;
  uint16_t writesecurity;
  uint32_t writeflags;
  uint32_t writeflags2;
  uint16_t sysopsecurity;
  uint32_t sysopflags;
  uint32_t sysopflags2;
  uint8_t minimumage;
  std::array<unsigned char, 51> originline;
  uint8_t originaddress;
  uint32_t seenby;
  uint8_t areagroup;
  uint8_t messgroup;
  std::array<unsigned char, 3> altgroups;
  uint8_t echomailfeed;
  std::array<unsigned char, 16> destnodes;
  std::array<unsigned char, 32> freespace;

  /// The area's echo tag: the used part of `areatag`, at most 75 bytes.
  std::string_view tag() const { return detail::usedpart(arealength, areatag); }

  /// Calls op(field, offset, width) for every field of `r`, in file order.
  template <class Record, class Op>
  static constexpr void eachfield(Record& r, Op&& op) {
    namespace f = messagefield110;
    op(r.namelength, f::namelength, f::namelength_w);
    op(r.name, f::name, f::name_w);
    op(r.arealength, f::arealength, f::arealength_w);
    op(r.areatag, f::areatag, f::areatag_w);
    op(r.qwkname, f::qwkname, f::qwkname_w);
    op(r.typ, f::typ, f::typ_w);
    op(r.msgkinds, f::msgkinds, f::msgkinds_w);
    op(r.attribute, f::attribute, f::attribute_w);
    op(r.attribute2, f::attribute2, f::attribute2_w);
    op(r.attribute3, f::attribute3, f::attribute3_w);
    op(r.dayskill, f::dayskill, f::dayskill_w);
    op(r.recvkill, f::recvkill, f::recvkill_w);
    op(r.countkill, f::countkill, f::countkill_w);
    op(r.kilobytekill, f::kilobytekill, f::kilobytekill_w);
    op(r.readsecurity, f::readsecurity, f::readsecurity_w);
    op(r.readflags, f::readflags, f::readflags_w);
    op(r.readflags2, f::readflags2, f::readflags2_w);
    op(r.writesecurity, f::writesecurity, f::writesecurity_w);
    op(r.writeflags, f::writeflags, f::writeflags_w);
    op(r.writeflags2, f::writeflags2, f::writeflags2_w);
    op(r.sysopsecurity, f::sysopsecurity, f::sysopsecurity_w);
    op(r.sysopflags, f::sysopflags, f::sysopflags_w);
    op(r.sysopflags2, f::sysopflags2, f::sysopflags2_w);
    op(r.minimumage, f::minimumage, f::minimumage_w);
    op(r.originline, f::originline, f::originline_w);
    op(r.originaddress, f::originaddress, f::originaddress_w);
    op(r.seenby, f::seenby, f::seenby_w);
    op(r.areagroup, f::areagroup, f::areagroup_w);
    op(r.messgroup, f::messgroup, f::messgroup_w);
    op(r.altgroups, f::altgroups, f::altgroups_w);
    op(r.echomailfeed, f::echomailfeed, f::echomailfeed_w);
    op(r.destnodes, f::destnodes, f::destnodes_w);
    op(r.freespace, f::freespace, f::freespace_w);
  }
};

static_assert(detail::contiguous<MESSAGERECORD>());
static_assert(detail::contiguous<MESSAGERECORD110>());

/// Decodes a record of type R (MESSAGERECORD or MESSAGERECORD110) from `p`,
/// which must hold R::recordsize bytes.
template <class R>
R decoderecord(const unsigned char* p) {
  R r{};
  R::eachfield(r, [p](auto& field, size_t offset, size_t) { detail::get(field, p + offset); });
  return r;
}

/// Writes every field of `r` at its offset into `p`, which must have room
/// for R::recordsize bytes.
template <class R>
void encoderecord(const R& r, unsigned char* p) {
  R::eachfield(r,
               [p](const auto& field, size_t offset, size_t) { detail::put(field, p + offset); });
}

/// Sets a tag or name field and its length byte from `s`, cut to the
/// field's width; the bytes of `field` behind it stay as they are.
template <size_t N>
void settext(uint8_t& length, std::array<unsigned char, N>& field, std::string_view s) {
  size_t n = s.size() < N ? s.size() : N;
  length = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) field[i] = static_cast<unsigned char>(s[i]);
}

/// Sets a field that holds its own length byte first (`qwkname`,
/// `originline`) from `s`, cut to the field's width less one.
template <size_t N>
void setpascal(std::array<unsigned char, N>& field, std::string_view s) {
  size_t n = s.size() < N - 1 ? s.size() : N - 1;
  field[0] = static_cast<unsigned char>(n);
  for (size_t i = 0; i < n; ++i) field[1 + i] = static_cast<unsigned char>(s[i]);
}

/// A 1.02 record decoded from `p`, which must hold messagerecordsize bytes.
inline MESSAGERECORD decodemessage(const unsigned char* p) {
  return decoderecord<MESSAGERECORD>(p);
}

/// A 1.10 record decoded from `p`, which must hold messagerecordsize110 bytes.
inline MESSAGERECORD110 decodemessage110(const unsigned char* p) {
  return decoderecord<MESSAGERECORD110>(p);
}

}  // namespace orv::ezy

#endif  // ORVANTIS_EZY_MESSAGES_H_
