/*
 * Builds and draws the grid of basemap cards. `basemap_picker_view` turns one constant table, the
 * current kind and the settings into titled sections, locking the cards whose service key is
 * missing. `show_basemap_picker` paints those sections and returns the clicked kind with the
 * raster kinds on screen that still lack a picture. No choice or picture is stored here: acting on
 * the outcome is left to the caller, and fetched tiles come back in through the thumbnail lookup
 * when the sections are next built.
 */
#include "app/ui/widgets/basemap_picker.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include <imgui.h>

#include "app/actions/palette_actions.hpp"
#include "app/headless/basemap.hpp"
#include "app/tiles/vector_style.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// One basemap's place in the picker; `card` is the label under its preview.
struct BasemapPickerRow {
  BasemapKind kind;
  BasemapPickerGroup group;
  std::string_view card;
};

using G = BasemapPickerGroup;
using K = BasemapKind;
// The order of the rows is the order of the cards inside each group. Each kind needs one row here:
// one too many does not compile, but one too few leaves a zeroed row with an empty label at the
// end.
constexpr std::array<BasemapPickerRow, kBasemapKindCount> kBasemapPickerRows = {{
    {K::dark, G::Vector, "Dark"},
    {K::light, G::Vector, "Light"},
    {K::satellite, G::Satellite, "USGS"},
    {K::none, G::Other, "None"},
    {K::osm, G::Streets, "Streets"},
    {K::opentopo, G::Terrain, "Topo"},
    {K::carto_positron, G::Streets, "Carto Positron"},
    {K::carto_dark, G::Streets, "Carto Dark Matter"},
    {K::carto_voyager, G::Streets, "Carto Voyager"},
    {K::esri_imagery, G::Satellite, "Satellite"},
    {K::esri_streets, G::Streets, "Esri Streets"},
    {K::esri_topo, G::Terrain, "Esri Topographic"},
    {K::usgs_topo, G::Terrain, "USGS Topo"},
    {K::usgs_imagery_topo, G::Terrain, "Imagery Topo"},
    {K::osm_hot, G::Streets, "OSM Humanitarian"},
    {K::cyclosm, G::Streets, "CyclOSM"},
    {K::liberty, G::Vector, "Liberty"},
    {K::bright, G::Vector, "Bright"},
    {K::positron, G::Vector, "Positron"},
    {K::midnight, G::Vector, "Midnight"},
    {K::hybrid_satellite, G::Satellite, "Hybrid"},
    {K::esri_dark_gray, G::Streets, "Dark Gray"},
    {K::esri_light_gray, G::Streets, "Light Gray"},
    {K::esri_natgeo, G::Streets, "NatGeo"},
    {K::esri_ocean, G::Terrain, "Ocean"},
    {K::automatic, G::Other, "Auto (follow theme)"},
    {K::custom, G::Other, "Custom"},
    {K::goes_east, G::Satellite, "GOES-East"},
    {K::goes_west, G::Satellite, "GOES-West"},
    {K::goes_east_ir, G::Satellite, "GOES-East (infrared)"},
    {K::goes_west_ir, G::Satellite, "GOES-West (infrared)"},
    {K::goes_east_airmass, G::Satellite, "GOES-East (air mass)"},
    {K::goes_west_airmass, G::Satellite, "GOES-West (air mass)"},
    {K::goes_east_dust, G::Satellite, "GOES-East (dust)"},
    {K::goes_west_dust, G::Satellite, "GOES-West (dust)"},
    {K::goes_east_fire, G::Satellite, "GOES-East (fire temp)"},
    {K::goes_west_fire, G::Satellite, "GOES-West (fire temp)"},
    {K::mapbox_streets, G::Streets, "Mapbox Streets"},
    {K::mapbox_satellite, G::Satellite, "Mapbox Satellite"},
    {K::mapbox_satellite_streets, G::Satellite, "Mapbox Satellite Streets"},
    {K::mapbox_outdoors, G::Terrain, "Mapbox Outdoors"},
    {K::mapbox_dark, G::Streets, "Mapbox Dark"},
    {K::mapbox_light, G::Streets, "Mapbox Light"},
    {K::mapbox_nav_day, G::Streets, "Mapbox Navigation (day)"},
    {K::mapbox_nav_night, G::Streets, "Mapbox Navigation (night)"},
    {K::maptiler_streets, G::Streets, "MapTiler Streets"},
    {K::maptiler_satellite, G::Satellite, "MapTiler Satellite"},
    {K::maptiler_outdoor, G::Terrain, "MapTiler Outdoor"},
    {K::maptiler_topo, G::Terrain, "MapTiler Topo"},
    {K::maptiler_basic, G::Streets, "MapTiler Basic"},
    {K::maptiler_dataviz_dark, G::Streets, "MapTiler Dataviz Dark"},
}};

constexpr std::array<BasemapKind, kBasemapKindCount> basemap_picker_kinds() {
  std::array<BasemapKind, kBasemapKindCount> out{};
  for (std::size_t i = 0; i < kBasemapPickerRows.size(); ++i) out[i] = kBasemapPickerRows[i].kind;
  return out;
}
// A constant of its own, so that the span given out by basemap_picker_order stays valid for the
// whole run.
constexpr std::array<BasemapKind, kBasemapKindCount> kBasemapPickerOrder = basemap_picker_kinds();

// A kind without a row gets the first one, and so reads as "Dark" in the vector group.
const BasemapPickerRow& basemap_picker_row(BasemapKind kind) {
  for (const auto& r : kBasemapPickerRows)
    if (r.kind == kind) return r;
  return kBasemapPickerRows.front();
}

// The preview takes the upper 72 of the card's 88, which leaves 16 for the label.
constexpr float kPickerCardW = 104, kPickerCardH = 88, kPickerPreviewH = 72;

ImU32 picker_rgba(const Rgba8& c) { return IM_COL32(c[0], c[1], c[2], c[3]); }
// Takes the colour as 0xRRGGBB: 0x3366CC gives 51, 102 and 204, fully opaque.
ImU32 picker_rgb(std::uint32_t rgb) {
  return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
}

// The drawing of a style: its background, a motorway across on its casing,
// and a band of water along the bottom (not on the hybrid imagery).
void paint_vector_style_preview(ImDrawList* draw, ImVec2 a, ImVec2 b, BasemapKind kind) {
  const auto style = vector_style_for(kind);
  // A kind without a vector style gets a plain dark tile.
  if (!style) {
    draw->AddRectFilled(a, b, IM_COL32(40, 40, 40, 255), 4.0f);
    return;
  }
  const VectorStyleColors colours = vector_style_colors(*style);
  draw->AddRectFilled(a, b, colours.has_background ? picker_rgba(colours.background) : IM_COL32(60, 60, 60, 255),
                      4.0f);
  const bool hybrid = *style == VectorStyle::HybridSatellite;
  if (const auto road = vector_line_style(*style, "transportation", "motorway")) {
    // The screen's y grows downwards, so the road climbs to the right: on a preview of 104 by 72
    // it runs from (6, 50) to (98, 20).
    const ImVec2 from{a.x + 6, b.y - 22}, to{b.x - 6, a.y + 20};
    const auto casing = vector_casing_style(*style, "motorway");
    const ImU32 casing_colour = hybrid || !casing ? IM_COL32(0, 0, 0, 255) : picker_rgba(casing->color);
    draw->AddLine(from, to, casing_colour, (road->width + 2.2f) * 2.2f);
    draw->AddLine(from, to, picker_rgba(road->color), road->width * 2.2f);
  }
  if (!hybrid)
    if (const auto water = vector_fill_color(*style, "water", "water"))
      draw->AddRectFilled({a.x, b.y - 14}, b, picker_rgb(*water));
}

// Paints one card and reports its click (enabled cards only).
bool draw_basemap_card(const BasemapCardView& card, bool& painted) {
  // The button has the same name on every card, so the kind gives each its own id.
  ImGui::PushID(static_cast<int>(card.kind));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  bool clicked = false;
  // A locked card takes the same room through a Dummy: the grid keeps its shape, and the hover
  // test below still has an item to ask about for the tooltip.
  if (card.enabled)
    clicked = ui_card_button("##card", {kPickerCardW, kPickerCardH});
  else
    ImGui::Dummy({kPickerCardW, kPickerCardH});
  // This and IsItemVisible below ask about the last item, so no other item may come between the
  // card and them.
  const bool hovered = ImGui::IsItemHovered();
  note_last_item(std::string("basemap ") + std::string(card.label));
  // A card scrolled out of sight skips the painting, and show_basemap_picker then asks for no
  // preview of it.
  painted = ImGui::IsItemVisible();
  if (painted) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 a = at, b{at.x + kPickerCardW, at.y + kPickerPreviewH};
    if (card.kind == BasemapKind::automatic) {
      // Dark on the left half, light on the right. The middle is a whole pixel so that the halves
      // meet in a sharp line: a card from 100.5 to 204.5 is split at 153.
      const float mid = std::round((a.x + b.x) / 2);
      paint_vector_style_preview(draw, a, {mid, b.y}, BasemapKind::dark);
      paint_vector_style_preview(draw, {mid, a.y}, b, BasemapKind::light);
    } else if (card.texture) {
      // Whole pixels keep the tile sharp when scrolling puts the card at a fraction of one.
      draw->AddImage(card.texture, {std::round(a.x), std::round(a.y)}, {std::round(b.x), std::round(b.y)});
    } else {
      paint_vector_style_preview(draw, a, b, card.kind);
    }
    if (!card.enabled) {
      // An opacity of 150 in 255 dims the preview but lets about 41 percent of it through, so the
      // map can still be recognised.
      draw->AddRectFilled(a, b, IM_COL32(0, 0, 0, 150), 4.0f);
      const std::string lock_text = drawable_text("\xf0\x9f\x94\x92");  // the lock sign
      const char* lock = lock_text.c_str();
      ImFont* font = ImGui::GetFont();
      // Measured at 18, the size it is drawn at, and not at the window's font size; otherwise the
      // sign would sit off centre.
      const ImVec2 size = font->CalcTextSizeA(18, FLT_MAX, 0, lock);
      draw->AddText(font, 18, {(a.x + b.x - size.x) / 2, (a.y + b.y - size.y) / 2}, IM_COL32(210, 210, 210, 255),
                    lock);
    }
    // The frame comes after the preview and the veil, which would cover it. Being selected wins
    // over being hovered, so the current card keeps its thicker frame under the mouse.
    if (card.selected)
      draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_ButtonActive), 4.0f, 0, 2.0f);
    else
      draw->AddRect(a, b, ImGui::GetColorU32(hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Border), 4.0f, 0, 1.0f);
    ImFont* font = ImGui::GetFont();
    // The label is a string_view, so its end is passed along instead of relying on a closing zero.
    const char* text = card.label.data();
    const char* end = text + card.label.size();
    const ImVec2 size = font->CalcTextSizeA(11, kPickerCardW, kPickerCardW, text, end);
    // Centres the label under the preview: one 60 wide starts (104 - 60) / 2 = 22 from the card's
    // left edge.
    draw->AddText(font, 11, {at.x + std::max(0.0f, (kPickerCardW - size.x) / 2), b.y + 2},
                  ImGui::GetColorU32(ImGuiCol_Text), text, end);
  }
  if (!card.enabled && hovered && !card.lock_text.empty()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(card.lock_text.data(), card.lock_text.data() + card.lock_text.size());
    ImGui::EndTooltip();
  }
  ImGui::PopID();
  return clicked;
}

}  // namespace

std::string_view basemap_picker_group_title(BasemapPickerGroup group) {
  switch (group) {
    case BasemapPickerGroup::Vector:
      return "Vector";
    case BasemapPickerGroup::Streets:
      return "Streets";
    case BasemapPickerGroup::Satellite:
      return "Satellite";
    case BasemapPickerGroup::Terrain:
      return "Terrain";
    case BasemapPickerGroup::Other:
      return "Other";
  }
  // Reached only by a value outside the enum. The switch has no default, so the compiler can warn
  // about a new group without a title.
  return "Other";
}

BasemapPickerGroup basemap_picker_group_of(BasemapKind kind) { return basemap_picker_row(kind).group; }

std::string_view basemap_card_label(BasemapKind kind) { return basemap_picker_row(kind).card; }

std::span<const BasemapKind> basemap_picker_order() { return kBasemapPickerOrder; }

// A kind that is not raster is painted from its style and needs no tile; the others depend on the
// thumbnail lookup.
bool basemap_has_drawn_preview(BasemapKind kind) { return !is_raster_basemap(kind); }

std::vector<BasemapPickerSection> basemap_picker_view(BasemapKind current, const Settings& settings,
                                                      const BasemapThumbnailLookup& thumbnail) {
  // Only the presence of a key is tested here, not whether the service accepts it.
  const bool mapbox = !settings.mapbox_key.empty();
  const bool maptiler = !settings.maptiler_key.empty();
  const bool custom_ok = custom_tile_template_usable(settings.custom_tile_url);
  std::vector<BasemapPickerSection> out;
  // This list sets the order of the sections; a group missing from it would lose its cards.
  for (const G group : {G::Vector, G::Streets, G::Satellite, G::Terrain, G::Other}) {
    BasemapPickerSection section{basemap_picker_group_title(group), {}};
    for (const auto& row : kBasemapPickerRows) {
      if (row.group != group) continue;
      // The custom card is left out entirely until its address template can be used, while cards
      // that lack a key stay visible but locked.
      if (row.kind == BasemapKind::custom && !custom_ok) continue;
      BasemapCardView c;
      c.kind = row.kind;
      c.label = row.card;
      c.selected = row.kind == current;
      if (is_mapbox_kind(row.kind) && !mapbox) {
        c.enabled = false;
        c.lock_text = "Needs a Mapbox access token (Settings)";
      } else if (is_maptiler_kind(row.kind) && !maptiler) {
        c.enabled = false;
        c.lock_text = "Needs a MapTiler API key (Settings)";
      }
      // The lookup itself may be empty, or have no tile for this kind yet; the card then goes
      // without a texture.
      if (!basemap_has_drawn_preview(row.kind) && thumbnail) c.texture = thumbnail(row.kind);
      // Also true for a raster kind still waiting for its tile: the flag tells how the card looks
      // now, not what its kind could show.
      c.drawn_preview = basemap_has_drawn_preview(row.kind) || !c.texture;
      section.cards.push_back(c);
    }
    // A group without cards gives no section, so no title stands alone.
    if (!section.cards.empty()) out.push_back(std::move(section));
  }
  return out;
}

BasemapPickerOutcome show_basemap_picker(const std::vector<BasemapPickerSection>& sections) {
  BasemapPickerOutcome out;
  for (const auto& section : sections) {
    ImGui::TextUnformatted(section.title.data(), section.title.data() + section.title.size());
    note_last_item(section.title);
    // Taken before the first card, while the cursor is at the start of the row and the available
    // width reaches to the edge.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < section.cards.size(); ++i) {
      const BasemapCardView& card = section.cards[i];
      if (i > 0) {
        // Wrapped at the available width.
        ImGui::SameLine();
        // SameLine has put the cursor where the card would start; if the card would pass the edge,
        // NewLine moves it to the next row. With a spacing of 8 and a row from 10 to 480, cards
        // start at 10, 122, 234 and 346; a fifth at 458 would end at 562 and wraps.
        if (ImGui::GetCursorScreenPos().x + kPickerCardW > right) ImGui::NewLine();
      }
      bool painted = false;
      if (draw_basemap_card(card, painted)) out.chosen = card.kind;
      // Only an unlocked raster card on screen without a picture is wanted, so no tile is fetched
      // for a card out of sight or locked. The same kind is listed again in each frame until its
      // texture is there.
      if (painted && !basemap_has_drawn_preview(card.kind) && !card.texture && card.enabled)
        out.wanted_previews.push_back(card.kind);
    }
    ImGui::Dummy({0, 6});
  }
  return out;
}

}  // namespace gustline
