#include "nexrad-level3/product.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <string_view>

#include "base/bytes.hpp"
#include "nexrad-level3/decompress.hpp"

namespace nexrad_level3 {
namespace {

using Bytes = std::span<const std::uint8_t>;

template <class T>
using Read = std::expected<T, Level3Error>;

bool printable(std::uint8_t b) {
  return b >= 32 && b <= 126;
}

// Big-endian fields (base/bytes) at 64-bit offsets, each checked against the
// bytes present; a field that runs past the end names itself in the error.
class Reader {
 public:
  explicit Reader(Bytes data) : data_(data) {}
  std::uint64_t size() const { return data_.size(); }

  Read<void> need(std::uint64_t off, std::uint64_t width, std::string_view label) const {
    if (!base::fits(data_, off, width)) {
      const std::uint64_t have = off < data_.size() ? data_.size() - off : 0;
      return std::unexpected(Level3Error{Truncated{std::string(label), width, have}});
    }
    return {};
  }
  Read<std::uint16_t> u16(std::uint64_t off, std::string_view label) const {
    if (auto ok = need(off, 2, label); !ok) return std::unexpected(ok.error());
    return base::read_be_u16(data_, off);
  }
  Read<std::int16_t> i16(std::uint64_t off, std::string_view label) const {
    auto v = u16(off, label);
    if (!v) return std::unexpected(v.error());
    return static_cast<std::int16_t>(*v);
  }
  Read<std::uint32_t> u32(std::uint64_t off, std::string_view label) const {
    if (auto ok = need(off, 4, label); !ok) return std::unexpected(ok.error());
    return base::read_be_u32(data_, off);
  }
  Read<std::int32_t> i32(std::uint64_t off, std::string_view label) const {
    auto v = u32(off, label);
    if (!v) return std::unexpected(v.error());
    return static_cast<std::int32_t>(*v);
  }
  std::uint8_t byte(std::uint64_t off) const { return data_[off]; }
  Bytes bytes(std::uint64_t off, std::uint64_t len) const { return data_.subspan(off, len); }

 private:
  Bytes data_;
};

#define L3_TRY(var, expr)                                \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  const auto var = *var##_r

#define L3_CHECK(expr)                       \
  if (auto check_r = (expr); !check_r) {     \
    return std::unexpected(check_r.error()); \
  }

float quarter_km(std::int16_t v) {
  return static_cast<float>(v) * 0.25f;
}

std::string_view feature_kind(std::uint16_t type) {
  switch (type) {
    case 1:
      return "Mesocyclone (ext.)";
    case 3:
      return "Mesocyclone";
    case 5:
      return "TVS (ext.)";
    case 6:
      return "ETVS (ext.)";
    case 7:
      return "TVS";
    case 8:
      return "ETVS";
    case 9:
      return "MDA";
    case 10:
      return "MDA (elev.)";
    case 11:
      return "MDA (weak)";
    default:
      return "Feature";
  }
}

void mark_partial(Level3Product& p, const std::string& what);

// A storm identifier as the storm products write it: a capital letter and a
// digit, in either order.
bool storm_identifier(std::uint8_t a, std::uint8_t b) {
  const auto letter = [](std::uint8_t c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
  return (letter(a) && digit(b)) || (digit(a) && letter(b));
}

// Marks lie on the products' grid of quarter kilometres, at most 512 km out;
// a position beyond it is a damaged one.
constexpr std::int16_t kGridReach = 2048;

bool on_grid(std::int16_t x, std::int16_t y) {
  return x >= -kGridReach && x <= kGridReach && y >= -kGridReach && y <= kGridReach;
}

// A packet of items of `item` bytes each: a length that is no whole number of
// them is a damaged one, whose last part is left out.
void check_items(std::uint64_t q, std::uint64_t end, std::uint64_t item, std::string_view packet,
                 Level3Product& p) {
  if ((end - q) % item != 0)
    mark_partial(p, fmt::format("the {} packet at byte {} holds {} bytes, not items of {}; its last {} bytes are "
                                "left out",
                                packet, q - 4, end - q, item, (end - q) % item));
}

void off_grid(std::uint64_t at, std::string_view what, std::int16_t x, std::int16_t y, Level3Product& p) {
  if (!on_grid(x, y))
    mark_partial(p, fmt::format("the {} at byte {} lies off the product's grid ({}, {} km); its place is damaged",
                                what, at, quarter_km(x), quarter_km(y)));
}

// Packet 15: items of I, J and two identifier characters.
Read<void> read_storm_ids(const Reader& r, std::uint64_t q, std::uint64_t end, Level3Product& p) {
  check_items(q, end, 6, "storm id", p);
  for (; q + 6 <= end; q += 6) {
    L3_TRY(x, r.i16(q, "stormid x"));
    L3_TRY(y, r.i16(q + 2, "stormid y"));
    off_grid(q, "storm id", x, y, p);
    if (!storm_identifier(r.byte(q + 4), r.byte(q + 5)))
      mark_partial(p, fmt::format("the storm id at byte {} is no storm identifier; its storm's figures cannot be "
                                  "joined",
                                  q));
    std::string id;
    for (std::uint64_t k = q + 4; k < q + 6; ++k)
      if (printable(r.byte(k))) id.push_back(static_cast<char>(r.byte(k)));
    while (!id.empty() && id.front() == ' ') id.erase(id.begin());
    while (!id.empty() && id.back() == ' ') id.pop_back();
    p.storm_ids.push_back({std::move(id), quarter_km(x), quarter_km(y)});
  }
  return {};
}

// A percentage of the hail packet: 0 to 100, or -999 where it is not known.
bool hail_figure(std::int16_t v, std::int16_t most) {
  return v == -999 || (v >= 0 && v <= most);
}

// Packet 19: I, J, probability of hail, of severe hail, maximum size.
Read<void> read_hail(const Reader& r, std::uint64_t q, std::uint64_t end, Level3Product& p) {
  check_items(q, end, 10, "hail", p);
  for (; q + 10 <= end; q += 10) {
    L3_TRY(x, r.i16(q, "hail x"));
    L3_TRY(y, r.i16(q + 2, "hail y"));
    L3_TRY(poh, r.u16(q + 4, "poh"));
    L3_TRY(posh, r.u16(q + 6, "posh"));
    L3_TRY(size, r.u16(q + 8, "hail size"));
    off_grid(q, "hail mark", x, y, p);
    if (!hail_figure(static_cast<std::int16_t>(poh), 100) || !hail_figure(static_cast<std::int16_t>(posh), 100) ||
        !hail_figure(static_cast<std::int16_t>(size), 100))
      mark_partial(p, fmt::format("the hail mark at byte {} holds figures no hail has ({}%, {}%, {}); they are "
                                  "damaged",
                                  q, static_cast<std::int16_t>(poh), static_cast<std::int16_t>(posh),
                                  static_cast<std::int16_t>(size)));
    p.hail.push_back({quarter_km(x), quarter_km(y), poh, posh, size});
  }
  return {};
}

// Packet 20: I, J, feature type, feature attribute.
Read<void> read_features(const Reader& r, std::uint64_t q, std::uint64_t end, Level3Product& p) {
  check_items(q, end, 8, "point feature", p);
  for (; q + 8 <= end; q += 8) {
    L3_TRY(x, r.i16(q, "meso x"));
    L3_TRY(y, r.i16(q + 2, "meso y"));
    L3_TRY(type, r.u16(q + 4, "meso kind"));
    L3_CHECK(r.need(q + 6, 2, "meso attr"));
    off_grid(q, "point feature", x, y, p);
    if (type < 1 || type > 11)
      mark_partial(p, fmt::format("the point feature at byte {} is of no known kind ({}); its kind is damaged", q,
                                  type));
    p.features.push_back({std::string(feature_kind(type)), quarter_km(x), quarter_km(y)});
  }
  return {};
}

bool known_packet_code(std::uint16_t code);

// Packets 23 to 25 (storm track data, past and forecast positions): nested
// packets that fill it exactly, of which the linked vectors (code 6) of a
// code-23 packet are the track polylines.
Read<void> read_nested(const Reader& r, std::uint64_t q, std::uint64_t end, bool tracks, Level3Product& p) {
  const std::uint64_t packet = q - 4;
  while (q + 4 <= end) {
    L3_TRY(code, r.u16(q, "packet code"));
    L3_TRY(len, r.u16(q + 2, "packet len"));
    if (!known_packet_code(code) || q + 4 + len > end) {
      mark_partial(p, fmt::format("the track packet at byte {} holds a damaged packet at byte {} (code {}, {} "
                                  "bytes); the rest of its tracks are left out",
                                  packet, q, code, len));
      return {};
    }
    const std::uint64_t nested_end = q + 4 + len;
    if (code == 6 && tracks) {
      check_items(q + 4, nested_end, 4, "track vector", p);
      Polyline line;
      for (std::uint64_t v = q + 4; v + 4 <= nested_end; v += 4) {
        L3_TRY(x, r.i16(v, "vector x"));
        L3_TRY(y, r.i16(v + 2, "vector y"));
        off_grid(v, "track point", x, y, p);
        line.emplace_back(quarter_km(x), quarter_km(y));
      }
      if (line.size() >= 2) p.tracks.push_back(std::move(line));
    }
    q = nested_end;
  }
  if (q != end)
    mark_partial(p, fmt::format("the track packet at byte {} ends inside a nested packet's header", packet));
  return {};
}

// Packets 12 (TVS) and 26 (ETVS): items of I and J.
Read<void> read_vortex_marks(const Reader& r, std::uint64_t q, std::uint64_t end, std::string_view kind,
                             Level3Product& p) {
  check_items(q, end, 4, kind, p);
  for (; q + 4 <= end; q += 4) {
    L3_TRY(x, r.i16(q, "vortex x"));
    L3_TRY(y, r.i16(q + 2, "vortex y"));
    off_grid(q, kind, x, y, p);
    p.features.push_back({std::string(kind), quarter_km(x), quarter_km(y)});
  }
  return {};
}

void add_line(std::optional<std::string>& text, std::string_view line) {
  if (!text)
    text.emplace();
  else
    text->push_back('\n');
  text->append(line);
}

// The characters of a text packet or a tabular line, one per byte: bytes
// above ASCII are the Latin-1 letters and signs (a degree sign stays one),
// a NUL is dropped (a writer's padding or a damaged byte: as a blank it would
// split a word in two), other controls become blanks, and trailing blanks go.
std::string line_chars(const Reader& r, std::uint64_t from, std::uint64_t end) {
  std::string line;
  for (std::uint64_t k = from; k < end && k < r.size(); ++k) {
    const std::uint8_t b = r.byte(k);
    if (printable(b)) {
      line.push_back(static_cast<char>(b));
    } else if (b >= 0xA0) {
      line.push_back(static_cast<char>(0xC0 | (b >> 6)));
      line.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    } else if (b != 0) {
      line.push_back(' ');
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Text packets: code 1 holds I, J and the characters, code 8 a colour level first.
std::optional<std::uint64_t> text_packet_chars(std::uint16_t code) {
  if (code == 1) return 8;
  if (code == 8) return 10;
  return std::nullopt;
}

constexpr std::uint16_t kRunLengthRadials = 0xAF1F;

Read<RadialImage> radial_packet(const Reader& r, std::uint64_t start, std::uint64_t limit) {
  RadialImage image;
  L3_TRY(code, r.u16(start, "packet code"));
  L3_TRY(first_bin, r.u16(start + 2, "first_bin"));
  L3_TRY(nbins, r.u16(start + 4, "nbins"));
  L3_CHECK(r.need(start + 6, 2, "i_center"));
  L3_CHECK(r.need(start + 8, 2, "j_center"));
  L3_CHECK(r.need(start + 10, 2, "scale"));
  L3_TRY(count, r.u16(start + 12, "nradials"));
  image.first_bin = first_bin;
  image.nbins = nbins;
  const bool runs = code == kRunLengthRadials;
  std::uint64_t q = start + 14;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (q > limit || limit - q < 6) break;
    L3_TRY(size, r.u16(q, "radial nbytes"));
    L3_TRY(start_angle, r.i16(q + 2, "start angle"));
    L3_TRY(delta, r.i16(q + 4, "angle delta"));
    // A run-length radial counts its halfwords, a digital one its bytes.
    const std::uint64_t nbytes = runs ? 2 * std::uint64_t{size} : size;
    const std::uint64_t len = std::min<std::uint64_t>(nbytes, limit - (q + 6));
    L3_CHECK(r.need(q + 6, len, "radial data"));
    const Bytes bytes = r.bytes(q + 6, len);
    std::vector<std::uint8_t> data;
    if (runs) {
      // Each byte is a run: its length in the high nibble, its level in the low.
      data.reserve(nbins);
      for (const std::uint8_t run : bytes) {
        const std::size_t n = std::min<std::size_t>(run >> 4, nbins - data.size());
        data.insert(data.end(), n, static_cast<std::uint8_t>(run & 0x0F));
      }
      data.resize(nbins, 0);
    } else {
      data.assign(bytes.begin(), bytes.end());
    }
    image.radials.push_back(
        {std::move(data), static_cast<float>(start_angle) * 0.1f, static_cast<float>(delta) * 0.1f});
    q += 6 + len;
  }
  return image;
}

// Packet codes a product may carry: the numbered packets and the few with
// codes of their own. Anything else is a damaged packet header, after which
// the layer's framing is lost.
bool known_packet_code(std::uint16_t code) {
  return (code >= 1 && code <= 32) || code == 0x0802 || code == 0x0E03 || code == 0x3501 ||
         code == kRunLengthRadials || code == 0xBA07 || code == 0xBA0F;
}

// Bytes a product's text never holds: the control characters but NUL, with
// which some products pad a word, and the tab and line breaks.
bool stray_control(std::uint8_t b) {
  return (b >= 1 && b < 32 && b != '\t' && b != '\n' && b != '\r') || (b >= 127 && b < 160);
}

// A line of text whose bytes include control characters: damaged, since no
// product writes them; `where` names the line.
void check_text(const Reader& r, std::uint64_t from, std::uint64_t end, std::string_view where,
                Level3Product& p) {
  std::size_t stray = 0;
  for (std::uint64_t k = from; k < end && k < r.size(); ++k) stray += stray_control(r.byte(k));
  if (stray > 0)
    mark_partial(p, fmt::format("{} holds {} control {}; its text is damaged", where, stray,
                                stray == 1 ? "byte" : "bytes"));
}

// Layers a symbology block may hold; a count beyond it is a damaged one.
constexpr std::int16_t kMaxLayers = 18;

// `cut`: the product is shorter than its header says, so a block that runs
// past its end was cut, not given a damaged length.
Read<void> symbology(const Reader& r, std::uint64_t s, Level3Product& p, bool cut) {
  L3_CHECK(r.need(s, 2, "sym divider"));
  L3_CHECK(r.need(s + 2, 2, "sym block_id"));
  L3_TRY(block_len, r.u32(s + 4, "sym block_len"));
  L3_TRY(nlayers, r.i16(s + 8, "sym nlayers"));
  if (nlayers < 1 || nlayers > kMaxLayers) {
    mark_partial(p, fmt::format("the symbology block gives {} layers; its marks and image are left out", nlayers));
    return {};
  }
  // The block's own length bounds its layers where it lies within the product.
  const std::uint64_t block_end = s + std::uint64_t{block_len};
  const std::uint64_t end = block_end <= r.size() && block_len >= 10 ? block_end : r.size();
  std::uint64_t layer = s + 10;
  for (int n = 0; n < nlayers; ++n) {
    L3_TRY(layer_divider, r.i16(layer, "layer divider"));
    L3_TRY(layer_len, r.u32(layer + 2, "layer len"));
    if (layer_divider != -1)
      mark_partial(p, fmt::format("the divider of symbology layer {} at byte {} is damaged ({})", n + 1, layer,
                                  layer_divider));
    if (layer + 6 + layer_len > r.size()) {
      mark_partial(p, fmt::format("the symbology block is cut short: layer {} needs {} bytes, {} are there", n + 1,
                                  layer_len, r.size() - std::min<std::uint64_t>(layer + 6, r.size())));
    } else if (layer + 6 + layer_len > end) {
      mark_partial(p, fmt::format("symbology layer {} at byte {} runs past its block's end (byte {}); it and the "
                                  "layers after it are left out",
                                  n + 1, layer, end));
      return {};
    }
    const std::uint64_t layer_end = std::min<std::uint64_t>(layer + 6 + layer_len, r.size());
    std::uint64_t q = layer + 6;
    while (q + 4 <= layer_end) {
      L3_TRY(code, r.u16(q, "packet code"));
      if (!known_packet_code(code)) {
        mark_partial(p, fmt::format("damaged packet at byte {} of layer {} (code {}); the rest of the layer is "
                                    "left out",
                                    q, n + 1, code));
        q = layer_end;
        break;
      }
      if (code == 16 || code == kRunLengthRadials) {
        auto image = radial_packet(r, q, layer_end);
        p.radials = image ? std::optional<RadialImage>(std::move(*image)) : std::nullopt;
        q = layer_end;
        break;  // the radial array fills the rest of its layer
      }
      L3_TRY(len, r.u16(q + 2, "packet len"));
      if (q + 4 + len > layer_end) {
        // Its length is damaged, or the layer is cut: what it would hold is not there.
        mark_partial(p, fmt::format("packet at byte {} of layer {} (code {}) runs past its layer; it and the rest "
                                    "of the layer are left out",
                                    q, n + 1, code));
        q = layer_end;
        break;
      }
      const std::uint64_t packet_end = q + 4 + len;
      if (const auto chars = text_packet_chars(code)) {
        add_line(p.packet_text, line_chars(r, q + *chars, packet_end));
        check_text(r, q + *chars, packet_end, fmt::format("the text packet at byte {}", q), p);
      }
      switch (code) {
        case 12:
          L3_CHECK(read_vortex_marks(r, q + 4, packet_end, "TVS", p));
          break;
        case 26:
          L3_CHECK(read_vortex_marks(r, q + 4, packet_end, "ETVS", p));
          break;
        case 15:
          L3_CHECK(read_storm_ids(r, q + 4, packet_end, p));
          break;
        case 19:
          L3_CHECK(read_hail(r, q + 4, packet_end, p));
          break;
        case 20:
          L3_CHECK(read_features(r, q + 4, packet_end, p));
          break;
        case 23:
        case 24:
        case 25:
          L3_CHECK(read_nested(r, q + 4, packet_end, code == 23, p));
          break;
        default:
          break;
      }
      q = packet_end;
    }
    if (q != layer_end)
      mark_partial(p, fmt::format("symbology layer {} ends inside a packet header at byte {}", n + 1, q));
    layer = layer_end;
  }
  // Layers that end before the block does leave its last bytes unread: a
  // damaged layer length, or a damaged block length.
  if (layer != block_end && !(cut && block_end > r.size() && layer >= r.size()))
    mark_partial(p, fmt::format("the symbology block gives {} bytes, its layers fill {}", block_len, layer - s));
  return {};
}

Read<std::uint16_t> block_id(const Reader& r, std::uint64_t at) {
  L3_TRY(divider, r.i16(at, "block divider"));
  if (divider != -1) return std::unexpected(Level3Error{BadDivider{divider}});
  return r.u16(at + 2, "block id");
}

// Lines of a block whose text holds control bytes, said once for the block.
class StrayText {
 public:
  explicit StrayText(std::string_view block) : block_(block) {}
  template <class Where>
  void check(const Reader& r, std::uint64_t from, std::uint64_t end, Where&& where) {
    for (std::uint64_t k = from; k < end && k < r.size(); ++k)
      if (stray_control(r.byte(k))) {
        if (lines_++ == 0) first_ = where();
        return;
      }
  }
  void report(Level3Product& p) const {
    if (lines_ == 0) return;
    mark_partial(p, lines_ == 1 ? fmt::format("{} of the {} holds control bytes; its text is damaged", first_, block_)
                                : fmt::format("{} lines of the {} hold control bytes (the first {}); their text is "
                                              "damaged",
                                              lines_, block_, first_));
  }

 private:
  std::string_view block_;
  std::size_t lines_ = 0;
  std::string first_;
};

// A block's pages read to `end` where its length gives `block_end`: pages
// that stop short of the length, or run past it, show a damaged length or
// damaged pages (a product cut in transfer has said so already).
void check_block_end(std::string_view block, std::uint64_t start, std::uint64_t end, std::uint64_t block_end,
                     const Reader& r, bool cut, Level3Product& p) {
  if (end != block_end && !(cut && block_end > r.size() && end >= r.size()))
    mark_partial(p, fmt::format("the {} gives {} bytes, its pages fill {}{}", block, block_end - start, end - start,
                                end < block_end ? "; the rest of it is left out" : ""));
}

// The graphic block: pages of packets, of which the text packets are its
// lines. `expected`: the product's graphic offset points at nothing else.
std::optional<std::string> graphic_lines(const Reader& r, std::uint64_t g, bool expected, bool cut,
                                         Level3Product& p) {
  const auto id = block_id(r, g);
  if (!id || *id != 2) {
    if (expected && g < r.size())
      mark_partial(p, fmt::format("no graphic block at its offset (byte {}); its lines are left out", g));
    return std::nullopt;
  }
  const auto length = r.u32(g + 4, "block length");
  const auto pages = r.u16(g + 8, "pages");
  if (!length || !pages) return std::nullopt;  // the product ends in the block's header
  const std::uint64_t block_end = g + *length;
  const std::uint64_t end = std::min<std::uint64_t>(block_end, r.size());
  std::optional<std::string> text;
  StrayText stray("graphic block");
  std::uint64_t q = g + 10;
  for (std::uint16_t page = 0; page < *pages; ++page) {
    const auto number = r.u16(q, "page number");
    const auto page_len = r.u16(q + 2, "page length");
    if (!number || !page_len || q + 4 + *page_len > end) {
      mark_partial(p, fmt::format("graphic page {} of {} at byte {} runs past its block; it and the pages after it "
                                  "are left out",
                                  page + 1, *pages, q));
      return text;
    }
    if (*number != page + 1)
      mark_partial(p, fmt::format("graphic page {} of {} at byte {} is numbered {}; its header is damaged", page + 1,
                                  *pages, q, *number));
    const std::uint64_t page_end = q + 4 + *page_len;
    for (q += 4; q + 4 <= page_end;) {
      const std::uint16_t code = *r.u16(q, "packet code");
      const std::uint16_t len = *r.u16(q + 2, "packet len");
      if (!known_packet_code(code) || q + 4 + len > page_end) {
        mark_partial(p, fmt::format("graphic page {} holds a damaged packet at byte {} (code {}, {} bytes); the "
                                    "rest of the page is left out",
                                    page + 1, q, code, len));
        q = page_end;
        break;
      }
      const std::uint64_t packet_end = q + 4 + len;
      if (const auto chars = text_packet_chars(code)) {
        add_line(text, line_chars(r, q + *chars, packet_end));
        stray.check(r, q + *chars, packet_end, [&] { return fmt::format("the text packet at byte {}", q); });
      }
      q = packet_end;
    }
    if (q != page_end)
      mark_partial(p, fmt::format("graphic page {} ends inside a packet header at byte {}", page + 1, q));
    q = page_end;
  }
  stray.report(p);
  check_block_end("graphic block", g, q, block_end, r, cut, p);
  return text;
}

// Lines a tabular page holds at most, and characters a line.
constexpr std::uint64_t kPageLines = 17;
constexpr std::int16_t kLineChars = 80;

// The tabular pages at `start` (the divider before the page count); `end`
// receives the byte past the last page, or 0 when they break off. What is
// damaged or cut goes into `p`'s warning.
std::optional<std::string> tabular_pages(const Reader& r, std::uint64_t start, std::uint64_t& end,
                                         Level3Product& p) {
  end = start;
  const auto divider = r.i16(start, "pages divider");
  const auto pages = r.u16(start + 2, "pages");
  if (!divider || !pages) return std::nullopt;  // the product ends before them
  if (*divider != -1 || *pages == 0) {
    mark_partial(p, fmt::format("no tabular pages at byte {} (divider {}, {} pages); their lines are left out", start,
                                *divider, *pages));
    return std::nullopt;
  }
  std::optional<std::string> text;
  StrayText stray("tabular pages");
  std::uint64_t q = start + 4;
  const auto broken = [&](std::uint16_t page, std::string_view why) {
    end = 0;
    stray.report(p);
    mark_partial(p, fmt::format("tabular page {} of {} breaks off at byte {} ({}); the lines after it are left out",
                                page + 1, *pages, q, why));
    return text;
  };
  for (std::uint16_t page = 0; page < *pages; ++page) {
    for (std::uint64_t line = 1;; ++line) {
      const auto count = r.i16(q, "line length");
      if (!count) return broken(page, "the bytes end");
      if (*count == -1) {
        q += 2;
        break;  // end of page
      }
      if (*count < 0 || *count > kLineChars) return broken(page, fmt::format("a line of {} characters", *count));
      if (line > kPageLines) return broken(page, fmt::format("a line past the {}th", kPageLines));
      const auto n = static_cast<std::uint64_t>(*count);
      if (r.size() - (q + 2) < n) return broken(page, "the bytes end inside a line");
      add_line(text, line_chars(r, q + 2, q + 2 + n));
      stray.check(r, q + 2, q + 2 + n, [&] { return fmt::format("line {} of page {}", line, page + 1); });
      q += 2 + n;
    }
    end = q;
  }
  stray.report(p);
  return text;
}

// The tabular block repeats the message header and description blocks
// (120 bytes) after its own header, then holds the pages.
constexpr std::uint64_t kTabularPagesAt = 8 + 120;

std::optional<std::string> tabular_lines(const Reader& r, std::uint64_t t, bool cut, Level3Product& p) {
  const auto id = block_id(r, t);
  if (!id || *id != 3) {
    if (t < r.size()) mark_partial(p, fmt::format("no tabular block at its offset (byte {}); its pages are left out", t));
    return std::nullopt;
  }
  const auto length = r.u32(t + 4, "block length");
  std::uint64_t end = 0;
  auto text = tabular_pages(r, t + kTabularPagesAt, end, p);
  if (length && end != 0) check_block_end("tabular block", t, end, t + *length, r, cut, p);
  return text;
}

std::string block_past_end(std::string_view block, std::uint64_t at, std::uint64_t size) {
  return fmt::format("the {} block's offset ({} bytes) lies past the product's end ({} bytes)", block, at,
                     size);
}

// Products whose description block points at tabular pages where a
// symbology block would be.
bool tabular_only(std::uint16_t prod_code) {
  return prod_code == 62 || prod_code == 82;
}

std::optional<std::size_t> find(Bytes data, std::size_t from, std::size_t to, std::string_view needle) {
  to = std::min(to, data.size());
  if (to < needle.size()) return std::nullopt;
  for (std::size_t i = from; i + needle.size() <= to; ++i)
    if (std::equal(needle.begin(), needle.end(), data.begin() + i)) return i;
  return std::nullopt;
}

// A WMO abbreviated heading is the first thing in a product file, after at most
// a transmission prefix (start-of-heading, sequence number); looking further
// would find the letters inside binary data or the product's own text.
constexpr std::size_t kHeadingWindow = 64;
// A heading line is shorter than this before its CR CR LF.
constexpr std::size_t kMaxLine = 80;

}  // namespace

std::string describe(const Level3Error& error) {
  if (const auto* t = std::get_if<Truncated>(&error))
    return fmt::format("message too short: need {} bytes at {}, have {}", t->needed, t->label, t->available);
  return fmt::format("bad product description block (divider {}, expected -1)",
                     std::get<BadDivider>(error).value);
}

std::size_t strip_wmo_header(Bytes data) {
  std::size_t pos = 0;
  if (data.size() >= 4) {
    for (std::string_view tag : {"SDUS", "NXUS", "NOUS"}) {
      if (auto at = find(data, 0, kHeadingWindow + tag.size(), tag)) {
        pos = *at;
        break;
      }
    }
  }
  while (data.size() - pos >= 3) {
    // Only a CR CR LF closer than kMaxLine can end a heading line.
    const auto eol = find(data, pos, pos + kMaxLine + 2, "\r\r\n");
    if (!eol || *eol - pos >= kMaxLine) break;
    // Bytes above ASCII are kept in a heading line (a damaged character);
    // controls end it, as binary data would.
    if (!std::all_of(data.begin() + pos, data.begin() + *eol,
                     [](std::uint8_t b) { return printable(b) || b >= 0x80; }))
      break;
    pos = *eol + 3;
    if (pos == data.size() || data[pos] == 0x78 || data[pos] < 32) break;
  }
  return pos;
}

namespace {

// A zlib stream's two header bytes, or a message header whose divider and
// repeated product code are in place (either, where a heading was read whole).
bool starts_product(Bytes d, std::size_t at, bool both) {
  if (at + 2 <= d.size() && d[at] == 0x78 && ((0x78u << 8) | d[at + 1]) % 31 == 0) return true;
  if (d.size() < 32 || at > d.size() - 32) return false;
  const bool divider = d[at + 18] == 0xFF && d[at + 19] == 0xFF;
  const bool codes = d[at] == d[at + 30] && d[at + 1] == d[at + 31];
  return both ? divider && codes : divider || codes;
}

// Where the product's own blocks begin: past its heading lines, or, when a
// damaged heading byte hides where the heading ends, at the first place within
// the heading's reach where a stream or a message header starts.
std::size_t product_start(Bytes data) {
  const std::size_t pos = strip_wmo_header(data);
  if (starts_product(data, pos, false)) return pos;
  const std::size_t reach = std::min(data.size(), kHeadingWindow + 3 * (kMaxLine + 3));
  for (std::size_t at = 0; at < reach; ++at) {
    if (starts_product(data, at, true)) return at;
  }
  return pos;
}

// Back-to-back zlib streams; `fault` names the stream that stopped early.
std::optional<std::vector<std::uint8_t>> inflate_streams(Bytes data, std::string& fault) {
  std::vector<std::uint8_t> out;
  Bytes rest = data;
  for (std::size_t n = 1; rest.size() >= 2 && rest[0] == 0x78; ++n) {
    const std::size_t before = out.size();
    const ZlibStream stream = inflate_zlib_stream(rest, out, kMaxProductBytes);
    if (!stream.ok) {
      if (out.size() == before) return std::nullopt;
      fault = fmt::format("zlib stream {} {}", n, stream.fault);
      break;
    }
    if (stream.used == 0 || stream.used >= rest.size()) break;
    rest = rest.subspan(stream.used);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void mark_partial(Level3Product& p, const std::string& what) {
  p.partial = true;
  p.warning += (p.warning.empty() ? "" : "; ") + what;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> inflate_zlib_streams(Bytes data) {
  std::string fault;
  return inflate_streams(data, fault);
}

std::optional<std::string> extract_block_text(Bytes data, std::uint64_t start, std::uint64_t end) {
  const std::uint64_t stop = std::min<std::uint64_t>(data.size(), end);
  if (start > stop || stop - start < 10) return std::nullopt;
  std::string text;
  std::string line;
  const auto finish_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) {
      if (!text.empty()) text.push_back('\n');
      text += line;
    }
    line.clear();
  };
  for (std::uint64_t i = start; i < stop; ++i) {
    const std::uint8_t b = data[i];
    if (printable(b))
      line.push_back(static_cast<char>(b));
    else
      finish_line();
  }
  finish_line();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> read_tabular_pages(Bytes data, std::uint64_t start, std::uint64_t end) {
  const Reader r(data.first(std::min<std::uint64_t>(end, data.size())));
  Level3Product scratch;
  std::uint64_t pages_end = 0;
  return tabular_pages(r, start, pages_end, scratch);
}

std::expected<void, Level3Error> parse_symbology_block(Bytes data, std::uint64_t s, Level3Product& product) {
  return symbology(Reader(data), s, product, true);
}

std::expected<RadialImage, Level3Error> parse_radial_packet(Bytes data, std::uint64_t start,
                                                            std::uint64_t limit) {
  return radial_packet(Reader(data), start, limit);
}

Level3Result parse_level3_product(Bytes input) {
  Bytes body = input.subspan(product_start(input));
  std::optional<std::vector<std::uint8_t>> inflated;
  std::string zlib_fault;
  if (body.size() >= 2 && body[0] == 0x78) {
    inflated = inflate_streams(body, zlib_fault);
    if (inflated) body = *inflated;
  }
  body = body.subspan(product_start(body));

  const Reader r(body);
  Level3Product p;
  if (!zlib_fault.empty()) mark_partial(p, zlib_fault);
  L3_CHECK(r.need(0, 18, "message header block"));
  L3_TRY(divider, r.i16(18, "pdb divider"));
  // The fields sit at fixed offsets, so a damaged divider alone does not stop
  // the read; the message code repeating the product code shows that this is
  // still a product's header.
  if (divider != -1) {
    const auto message_code = r.u16(0, "message code");
    const auto code = r.u16(30, "prod_code");
    if (!message_code || !code || *message_code != *code)
      return std::unexpected(Level3Error{BadDivider{divider}});
  }
  L3_TRY(lat, r.i32(20, "lat"));
  L3_TRY(lon, r.i32(24, "lon"));
  L3_TRY(height, r.i16(28, "height"));
  L3_TRY(prod_code, r.u16(30, "prod_code"));
  p.lat = static_cast<float>(lat) / 1000.0f;
  p.lon = static_cast<float>(lon) / 1000.0f;
  p.height = height;
  p.prod_code = prod_code;
  L3_CHECK(r.need(60, 2, "threshold"));
  // Only the fixed fields count as the product; a cut in the volume time
  // leaves it absent.
  const auto volume_day = r.u16(40, "volume date");
  const auto volume_second = r.u32(42, "volume time");
  if (volume_day && volume_second && *volume_day > 0)
    p.volume_time =
        std::chrono::sys_days{std::chrono::days{*volume_day - 1}} + std::chrono::seconds{*volume_second};
  L3_TRY(elevation_number, r.i16(56, "elevation number"));
  L3_TRY(elevation, r.i16(58, "elevation"));
  if (elevation_number != 0) p.elevation = static_cast<float>(elevation) / 10.0f;
  for (std::size_t k = 0; k < p.thresholds.size(); ++k) {
    L3_TRY(t, r.u16(60 + 2 * k, "threshold"));
    p.thresholds[k] = t;
  }
  const auto sent_length = r.u32(8, "message length");
  const std::uint64_t stored_length = body.size();
  L3_TRY(sym_off, r.u32(108, "sym_off"));
  L3_TRY(graph_off, r.u32(112, "graph_off"));
  L3_TRY(tab_off, r.u32(116, "tab_off"));

  // A compressed product sends everything after the description block as one
  // bzip2 stream, and its block offsets count in the product as decompressed.
  std::vector<std::uint8_t> expanded;
  const std::uint64_t s = 2 * std::uint64_t{sym_off};
  if (sym_off != 0 && s < body.size()) {
    const Bytes from_s = body.subspan(s);
    if (from_s.size() >= 3 && from_s[0] == 0x42 && from_s[1] == 0x5A && from_s[2] == 0x68) {
      std::string fault;
      const auto block = decompress_bzip2(from_s, kMaxProductBytes, &fault);
      if (!fault.empty()) mark_partial(p, "the compressed blocks' bzip2 stream " + fault);
      expanded.reserve(s + block.size());
      expanded.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(s));
      expanded.insert(expanded.end(), block.begin(), block.end());
      body = expanded;
    }
  }
  const Reader product(body);
  // A cut compressed stream has said why the blocks are gone already.
  const bool stream_fault = p.partial;
  // The message header gives the product's length as sent: fewer bytes here
  // is a product cut in transfer, whatever of it still reads; what each block
  // lost by it follows.
  const bool cut_in_transfer = sent_length && *sent_length > stored_length;
  if (cut_in_transfer && !stream_fault)
    mark_partial(p, fmt::format("the product is cut short: its header gives {} bytes, {} are there", *sent_length,
                                stored_length));

  if (sym_off != 0 && s < body.size()) {
    const auto id = block_id(product, s);
    if (tabular_only(prod_code) || (id && *id != 1)) {
      std::uint64_t end = 0;
      p.tabular_text = tabular_pages(product, s, end, p);
    } else if (!id) {
      mark_partial(p, fmt::format("no symbology block at its offset ({} bytes): {}", s, describe(id.error())));
    } else if (auto drawn = symbology(product, s, p, cut_in_transfer); !drawn) {
      mark_partial(p, "the symbology block is cut short: " + describe(drawn.error()));
    }
  }
  // Otherwise a block past the end had a damaged offset.
  auto lost_past_end = [&](std::string_view block, std::uint64_t at) {
    if (at >= body.size() && !stream_fault && !cut_in_transfer) mark_partial(p, block_past_end(block, at, body.size()));
  };
  if (sym_off != 0) lost_past_end("symbology", s);
  // Storm structure products point their graphic offset at other data.
  if (graph_off != 0) {
    const std::uint64_t g = 2 * std::uint64_t{graph_off};
    p.graphic_text = graphic_lines(product, g, !tabular_only(prod_code), cut_in_transfer, p);
    lost_past_end("graphic", g);
  }
  if (tab_off != 0) {
    const std::uint64_t t = 2 * std::uint64_t{tab_off};
    if (auto lines = tabular_lines(product, t, cut_in_transfer, p)) p.tabular_text = std::move(lines);
    lost_past_end("tabular", t);
  }
  p.text = extract_block_text(body, 0, body.size());
  return p;
}

}  // namespace nexrad_level3
