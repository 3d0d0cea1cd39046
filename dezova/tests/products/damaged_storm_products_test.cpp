// Damaged real storm products: zeroed ranges, a byte flipped in every 200, and
// cuts at the boundaries of their blocks, pages and packets. Each damaged
// product either says it is partial, with its cells tagged, or gives the
// user exactly what the whole product gives.
//
// Damage that leaves the structure as it was cannot be told: a digit flipped
// into another digit inside a table's number, or a position's low byte. The
// table holds damage the structure reveals, so a flip run flips many bytes at
// once (one in every 200) and the zeroed ranges and cuts each cross fields
// whose framing or form shows them.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dezova/products/level3/storm_cell_table.hpp"

#include "level3_test_util.hpp"
#include "test-support/data.hpp"

namespace {

using dezova::StormCell;
using nexrad_level3::Level3Product;

enum class Role { Tracking, Structure, Hail, Detections };

struct StormFile {
  const char* name;
  Role role;
};

const StormFile kStormFiles[] = {
    {"JAX_NST_2021_04_11_19_37_00", Role::Tracking}, {"KDGX_NST_2022_01_16_09_31", Role::Tracking},
    {"SRX_NST_2021_03_25_02_54_45", Role::Tracking}, {"TBW_NST_2021_04_19_19_02", Role::Tracking},
    {"KBYX_NSS_2022_01_16_09_31", Role::Structure},  {"KCAE_NSS_2022_01_16_09_31", Role::Structure},
    {"KFFC_NSS_2022_01_16_09_31", Role::Structure},  {"TBW_NSS_2021_04_19_19_02", Role::Structure},
    {"TBW_NHI_2021_04_19_19_02", Role::Hail},        {"LOT_NMD_2021_06_21_04_22_17", Role::Detections},
    {"sn.0011", Role::Detections},
};

std::uint32_t be16(const std::string& s, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(s[at])} << 8) | static_cast<std::uint8_t>(s[at + 1]);
}
std::uint32_t be32(const std::string& s, std::size_t at) {
  return (be16(s, at) << 16) | be16(s, at + 2);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Where the blocks, pages and packets of a whole product lie, read from its
// bytes here rather than by the decoder: offsets count in the file.
struct Layout {
  std::size_t body = 0;                   // the message header, past the WMO heading
  std::vector<std::size_t> packets;       // starts of the symbology block's top-level packets
  std::size_t symbology_end = 0;          // 0 when the product has no symbology block
  std::size_t graphic = 0, graphic_end = 0;
  std::vector<std::size_t> pages;         // ends of the tabular pages
  std::vector<std::size_t> table_rows;    // starts of the characters of lines that begin with a storm id
};

// The tabular pages at `at` (the divider before the page count).
void walk_pages(const std::string& f, std::size_t at, Layout& l) {
  const std::uint32_t pages = be16(f, at + 2);
  std::size_t q = at + 4;
  for (std::uint32_t p = 0; p < pages; ++p) {
    for (std::uint32_t count; (count = be16(f, q)) != 0xFFFF; q += 2 + count) {
      const std::string line = f.substr(q + 2, count);
      const auto first = line.find_first_not_of(' ');
      if (first != std::string::npos && first + 2 < line.size() && line[first + 2] == ' ' &&
          dezova::is_storm_id(line.substr(first, 2)))
        l.table_rows.push_back(q + 2);
    }
    q += 2;
    l.pages.push_back(q);
  }
}

Layout layout_of(const std::string& f) {
  Layout l;
  l.body = nexrad_level3::strip_wmo_header(dezova::level3::body_bytes(f));
  const std::size_t b = l.body;
  const std::size_t sym = b + 2 * std::size_t{be32(f, b + 108)};
  const std::size_t graphic = be32(f, b + 112) ? b + 2 * std::size_t{be32(f, b + 112)} : 0;
  const std::size_t tabular = be32(f, b + 116) ? b + 2 * std::size_t{be32(f, b + 116)} : 0;
  if (be16(f, sym + 2) == 1) {
    l.symbology_end = sym + be32(f, sym + 4);
    for (std::size_t layer = sym + 10; layer < l.symbology_end; layer += 6 + be32(f, layer + 2))
      for (std::size_t q = layer + 6; q < layer + 6 + be32(f, layer + 2); q += 4 + be16(f, q + 2))
        l.packets.push_back(q);
  } else {
    walk_pages(f, sym, l);  // a table in place of the symbology block
  }
  if (graphic && graphic < f.size() && be16(f, graphic + 2) == 2) {
    l.graphic = graphic;
    l.graphic_end = graphic + be32(f, graphic + 4);
  }
  if (tabular) walk_pages(f, tabular + 8 + 120, l);
  return l;
}

struct Damaged {
  std::string what;
  std::string bytes;
};

std::string zeroed(std::string f, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to && k < f.size(); ++k) f[k] = 0;
  return f;
}

// Every damage of the table for one product.
std::vector<Damaged> damage_table(const std::string& f) {
  const Layout l = layout_of(f);
  const std::size_t body = f.size() - l.body;
  const auto at = [&](double share) { return l.body + static_cast<std::size_t>(share * static_cast<double>(body)); };
  std::vector<Damaged> out;
  // Zeroed ranges: most of the product, a stretch of it, and each block or field alone.
  out.push_back({"zeroed from 30% to the end", zeroed(f, at(0.3), f.size())});
  out.push_back({"zeroed from 10% to 40%", zeroed(f, at(0.1), at(0.4))});
  out.push_back({"zeroed from 60% to 90%", zeroed(f, at(0.6), at(0.9))});
  if (!l.packets.empty()) {
    out.push_back({"symbology packets zeroed", zeroed(f, l.packets.front(), l.symbology_end)});
    // The contents of a packet, its code and length left: its marks become zeros.
    const std::size_t q = l.packets[l.packets.size() / 2];
    out.push_back({fmt::format("contents of the packet at {} zeroed", q - l.body),
                   zeroed(f, q + 4, q + 4 + be16(f, q + 2))});
  }
  if (l.graphic) out.push_back({"graphic pages zeroed", zeroed(f, l.graphic + 10, l.graphic_end)});
  if (l.pages.size() >= 2)
    out.push_back({"second tabular page zeroed", zeroed(f, l.pages[0], l.pages[1])});
  for (std::size_t k = 0; k < l.table_rows.size() && k < 3; ++k) {
    const std::size_t row = l.table_rows[k * (l.table_rows.size() - 1) / 2];
    out.push_back({fmt::format("table row at {} zeroed from its tenth character", row - l.body),
                   zeroed(f, row + 10, row + 80)});
  }
  // One byte in every 200 flipped, each run with a seed of its own.
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    std::string flipped = f;
    for (std::size_t from = l.body; from < f.size(); from += 200) {
      const std::size_t k = from + random() % std::min<std::size_t>(200, f.size() - from);
      flipped[k] = static_cast<char>(static_cast<std::uint8_t>(flipped[k]) ^ (1 + random() % 255));
    }
    out.push_back({fmt::format("a byte in 200 flipped, seed {}", seed), std::move(flipped)});
  }
  // Cuts where a block, a page or a packet ends: as cut in transfer, and with
  // the message length rewritten to the cut, as a relay that reframes it would.
  std::vector<std::pair<std::string, std::size_t>> cuts;
  if (l.symbology_end && l.symbology_end < f.size()) cuts.emplace_back("after the symbology block", l.symbology_end);
  if (l.packets.size() >= 2) cuts.emplace_back("after the first packet", l.packets[1]);
  if (l.graphic_end && l.graphic_end < f.size()) cuts.emplace_back("after the graphic block", l.graphic_end);
  for (std::size_t k = 0; k + 1 < l.pages.size(); ++k)
    cuts.emplace_back(fmt::format("after tabular page {}", k + 1), l.pages[k]);
  for (const auto& [where, end] : cuts) {
    std::string cut = f.substr(0, end);
    out.push_back({"cut " + where, cut});
    put32(cut, l.body + 8, static_cast<std::uint32_t>(end - l.body));
    out.push_back({"cut " + where + ", its length rewritten", std::move(cut)});
  }
  return out;
}

// The products a damaged one is joined with: the other Tampa Bay products of
// its volume, whole.
struct Join {
  std::optional<Level3Product> tracking, structure, hail, detections;
  dezova::level3::StormCellTable table() const {
    const auto ptr = [](const std::optional<Level3Product>& p) { return p ? &*p : nullptr; };
    return dezova::level3::join_storm_cells(ptr(tracking), ptr(structure), ptr(hail), ptr(detections));
  }
  std::optional<Level3Product>& slot(Role role) {
    switch (role) {
      case Role::Tracking:
        return tracking;
      case Role::Structure:
        return structure;
      case Role::Hail:
        return hail;
      case Role::Detections:
        break;
    }
    return detections;
  }
};

std::string marks_of(const Level3Product& p) {
  std::string s = fmt::format("{} {} {} |", p.prod_code, p.lat, p.lon);
  for (const auto& m : p.storm_ids) s += fmt::format(" {}@{},{}", m.id, m.x, m.y);
  s += " |";
  for (const auto& h : p.hail) s += fmt::format(" {},{}:{}/{}/{}", h.x, h.y, h.poh, h.posh, h.hail_size);
  s += " |";
  for (const auto& f : p.features) s += fmt::format(" {}@{},{}", f.kind, f.x, f.y);
  s += " |";
  for (const auto& t : p.tracks)
    for (const auto& [x, y] : t) s += fmt::format(" {},{}", x, y);
  return s;
}

// What differs between two cell lists, for the failure message.
std::string cell_difference(const std::vector<StormCell>& whole, const std::vector<StormCell>& got) {
  if (whole.size() != got.size()) return fmt::format("{} cells, not {}", got.size(), whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k)
    if (whole[k] != got[k]) return fmt::format("cell {} ({}) differs", k, whole[k].id);
  return {};
}

TEST(DamagedStormProducts, EachIsMarkedPartialOrReadsAsTheWholeProduct) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  Join whole_set;
  whole_set.tracking = level3_test::parse(level3_test::slurp(dir / "TBW_NST_2021_04_19_19_02"));
  whole_set.structure = level3_test::parse(level3_test::slurp(dir / "TBW_NSS_2021_04_19_19_02"));
  whole_set.hail = level3_test::parse(level3_test::slurp(dir / "TBW_NHI_2021_04_19_19_02"));
  std::size_t cases = 0, marked = 0;
  for (const StormFile& file : kStormFiles) {
    const std::string bytes = level3_test::slurp(dir / file.name);
    // A product of another site joins nothing of Tampa Bay's.
    Join join = std::string_view(file.name).starts_with("TBW") ? whole_set : Join{};
    const Level3Product whole = level3_test::parse(bytes);
    join.slot(file.role) = whole;
    const auto whole_table = join.table();
    ASSERT_TRUE(whole_table.partial.empty()) << file.name << ": " << whole_table.partial.front();
    for (const Damaged& d : damage_table(bytes)) {
      SCOPED_TRACE(fmt::format("{}, {}", file.name, d.what));
      ++cases;
      const auto p = nexrad_level3::parse_level3_product(dezova::level3::body_bytes(d.bytes));
      if (!p) continue;  // refused outright: nothing is shown as read
      join.slot(file.role) = *p;
      const auto table = join.table();
      if (!table.partial.empty()) {
        ++marked;
        // Every cell it could have given figures to says so.
        for (const auto& c : table.cells)
          EXPECT_FALSE(c.partial.empty()) << c.id << " is not tagged; the table says: " << table.partial.front();
        continue;
      }
      EXPECT_FALSE(p->partial);
      EXPECT_EQ(marks_of(*p), marks_of(whole));
      EXPECT_EQ(p->tabular_text, whole.tabular_text);
      EXPECT_EQ(p->graphic_text, whole.graphic_text);
      EXPECT_EQ(p->volume_time, whole.volume_time);
      EXPECT_EQ(cell_difference(whole_table.cells, table.cells), "");
    }
  }
  EXPECT_GE(cases, 200u);
  EXPECT_GE(marked, cases / 2);
}

}  // namespace
