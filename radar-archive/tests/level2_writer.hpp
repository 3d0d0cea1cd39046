/*
 * Builds test input from the inside out as plain byte vectors. Out appends big-endian fields, the
 * message functions fill a body with it and pass that to frame, and concat joins framed messages
 * into one buffer. That buffer goes through record, which compresses it and adds a length, and
 * volume puts the file header before the records. Little is checked along the way, so callers can
 * also produce odd or broken input.
 */
#pragma once
// A small writer of Level II messages, records and volume files for the cases
// the real volumes cannot show (missing patterns, odd elevation orders,
// broken framing). It writes the layouts of the interface control document
// field by field, independently of the decoder under test.

#include <bzlib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace level2_writer {

using Bytes = std::vector<std::uint8_t>;

// Fields land in the order of the calls, and the appending methods return the object so that a
// layout reads as one chain.
struct Out {
  Bytes b;
  Out& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // The high byte goes first on any host: 19069 is 0x4A7D and is written as 4A 7D.
  Out& u16(std::uint16_t v) { return u8(v >> 8).u8(v & 0xff); }
  Out& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xffff); }
  // The bit pattern is written, not a converted number: 0.5f becomes 3F 00 00 00.
  Out& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  // Exactly n characters are read without looking for a terminator, so s must hold at least that
  // many.
  Out& text(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) u8(static_cast<std::uint8_t>(s[i]));
    return *this;
  }
  Out& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Out& append(const Bytes& x) {
    b.insert(b.end(), x.begin(), x.end());
    return *this;
  }
  void put_u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
};

// 12 bytes of padding, then the 16-byte header; `halfwords` counts from the header.
inline Bytes frame(std::uint8_t type, std::uint16_t halfwords, const Bytes& body, std::size_t slot = 0) {
  Out o;
  o.zeros(12).u16(halfwords).u8(0).u8(type).u16(1).u16(19069).u32(522596).u16(1).u16(1).append(body);
  // A slot only pads: a message already longer than the slot keeps its full length. With 2432
  // bytes, 2404 remain for the body after the 28 bytes in front.
  if (slot > o.b.size()) o.zeros(slot - o.b.size());
  return o.b;
}

// The gate count, word size and codes are written independently, so the caller has to keep them in
// step.
struct Moment {
  const char* name = "REF";  // three characters
  std::uint16_t gates = 4;
  std::uint16_t first_gate_m = 2125;
  std::uint16_t interval_m = 250;
  std::uint8_t word_bits = 8;
  float scale = 2.0f;
  float offset = 66.0f;
  Bytes codes;  // gates * word_bits / 8 bytes
};

struct Radial31 {
  std::uint8_t elevation_number = 1;
  float elevation_deg = 0.5f;
  float azimuth_deg = 10.0f;
  std::uint16_t azimuth_number = 1;
  std::uint8_t status = 1;
  std::uint8_t resolution = 2;
  std::uint16_t date = 19069;
  std::uint32_t ms = 522596;
  std::optional<std::array<float, 2>> position;  // a volume data block when set
  std::vector<Moment> moments;
};

inline Bytes message31(const Radial31& r) {
  std::vector<Bytes> blocks;
  if (r.position) {
    Out v;
    // The 44 is this block's own length in bytes, counting the four-letter name; adding or
    // removing a field means changing it.
    v.text("RVOL", 4).u16(44).u8(1).u8(0).f32((*r.position)[0]).f32((*r.position)[1]);
    v.u16(202).u16(29).f32(-44.0f).f32(700.0f).f32(700.0f).f32(0.3f).f32(40.0f).u16(35).u16(0);
    blocks.push_back(v.b);
  }
  for (const auto& m : r.moments) {
    Out d;
    d.u8('D').text(m.name, 3).u32(0).u16(m.gates).u16(m.first_gate_m).u16(m.interval_m).u16(0).u16(16);
    d.u8(0).u8(m.word_bits).f32(m.scale).f32(m.offset).append(m.codes);
    blocks.push_back(d.b);
  }
  Out h;
  h.text("KLOT", 4).u32(r.ms).u16(r.date).u16(r.azimuth_number).f32(r.azimuth_deg).u8(0).u8(0).u16(0);
  h.u8(r.resolution).u8(r.status).u8(r.elevation_number).u8(0).f32(r.elevation_deg).u8(0).u8(0);
  h.u16(static_cast<std::uint16_t>(blocks.size()));
  // Block pointers count from the start of the body: 32 bytes of fixed fields, then 4 per pointer.
  // With a volume block and one moment of four 8-bit gates, they are 40 and 40 + 44 = 84, and the
  // body ends at 84 + 28 + 4 = 116.
  std::size_t at = 32 + 4 * blocks.size();
  for (const auto& b : blocks) {
    h.u32(static_cast<std::uint32_t>(at));
    at += b.size();
  }
  for (const auto& b : blocks) h.append(b);
  // The header gives the length in halfwords, so an odd body needs one more byte or the division
  // would lose its last one.
  if (h.b.size() % 2) h.u8(0);
  return frame(31, static_cast<std::uint16_t>((16 + h.b.size()) / 2), h.b);
}

struct Cut {
  std::uint16_t angle_code = 88;
  std::uint8_t channel = 2;
  std::uint8_t waveform = 1;
  std::uint8_t super_res = 11;
  std::uint16_t azimuth_rate = 3616;
  std::uint16_t supplemental = 0;
  std::array<std::int16_t, 6> snr{16, 28, 28, 28, 28, 28};
};

inline Bytes message5(std::uint16_t number, const std::vector<Cut>& cuts, std::uint16_t sequencing = 0,
                      std::uint16_t supplemental = 0) {
  Out o;
  // The size counts halfwords: 22 bytes of fixed fields make 11, and the 46 bytes of a cut make
  // 23. Two cuts give 57. Up to 51 cuts fit the 2432-byte slot.
  o.u16(static_cast<std::uint16_t>(11 + 23 * cuts.size()))
      .u16(2)
      .u16(number)
      .u16(static_cast<std::uint16_t>(cuts.size()));
  o.u8(1).u8(1).u8(2).u8(2).u32(0).u16(sequencing).u16(supplemental).u16(0);
  for (const auto& c : cuts) {
    o.u16(c.angle_code).u8(c.channel).u8(c.waveform).u8(c.super_res).u8(1).u16(15).u16(c.azimuth_rate);
    for (auto s : c.snr) o.u16(static_cast<std::uint16_t>(s));
    o.u16(0).u16(0).u16(0).u16(c.supplemental).zeros(14).u16(0);
  }
  return frame(5, static_cast<std::uint16_t>((16 + o.b.size()) / 2), o.b, 2432);
}

// A legacy radial with reflectivity gates only (one byte each, right after the fields).
inline Bytes message1(std::uint16_t elevation_number, std::uint16_t azimuth_code, const Bytes& reflectivity) {
  Out o;
  o.u32(48103000).u16(9234).u16(4600).u16(azimuth_code).u16(1).u16(0).u16(80).u16(elevation_number);
  // The negative range is stored in two's complement, so -375 is written as FE 89.
  o.u16(0).u16(static_cast<std::uint16_t>(-375)).u16(1000).u16(250);
  o.u16(static_cast<std::uint16_t>(reflectivity.size())).u16(0).u16(1).f32(0.0f);
  // The first value is the offset of the reflectivity within the body, or 0 when there is none. It
  // has to agree with the padding to 100 bytes below.
  o.u16(reflectivity.empty() ? 0 : 100).u16(0).u16(0).u16(4).u16(21);
  o.zeros(100 - o.b.size()).append(reflectivity);
  return frame(1, 1208, o.b, 2432);
}

inline Bytes padding_slot() {
  return frame(0, 0, {}, 2432);
}

inline Bytes concat(const std::vector<Bytes>& parts) {
  Out o;
  for (const auto& p : parts) o.append(p);
  return o.b;
}

inline Bytes bzip2(const Bytes& data) {
  // One percent plus 600 bytes is the room bzip2 asks for in the worst case. The call then
  // replaces size with the number of bytes written, and the buffer is cut to that.
  unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
  Bytes out(size);
  const int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                          const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                          static_cast<unsigned int>(data.size()), 9, 0, 0);
  if (rc != BZ_OK) throw std::runtime_error("bzip2 compression failed");
  out.resize(size);
  return out;
}

// A length-prefixed record; compressed unless asked otherwise, `negative` marks the last.
inline Bytes record(const Bytes& messages, bool compress = true, bool negative = false) {
  const Bytes payload = compress ? bzip2(messages) : messages;
  const auto n = static_cast<std::int32_t>(payload.size());
  Out o;
  // Only the sign of the length changes for the last record; its magnitude is still the payload
  // size.
  o.u32(static_cast<std::uint32_t>(negative ? -n : n)).append(payload);
  return o.b;
}

inline Bytes volume_header(const char* site = "KLOT") {
  Out o;
  // The header is 24 bytes long (9 + 3 + 4 + 4 + 4), and site must supply four characters.
  o.text("AR2V0006.", 9).text("116", 3).u32(19069).u32(522596).text(site, 4);
  return o.b;
}

inline Bytes volume(const std::vector<Bytes>& records, const char* site = "KLOT") {
  Out o;
  o.append(volume_header(site));
  for (const auto& r : records) o.append(r);
  return o.b;
}

}  // namespace level2_writer
