#pragma once
// The fixed stacking of gridded fields: background analyses and model fields
// under the radar sweep, radar-derived and severe-weather products over it.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/settings/grid_overlay_kind.hpp"

namespace gustline {

enum class GridStage : std::uint8_t { under, over };

// Every kind once, lowest first; the first 16 form the under stage.
inline constexpr std::size_t kGridUnderCount = 16;
inline constexpr std::array<GridOverlayKind, kGridOverlayKindCount> GRID_DRAW_ORDER = {
    GridOverlayKind::GlobalMslp,
    GridOverlayKind::GlobalHeight500,
    GridOverlayKind::GlobalTemp2m,
    GridOverlayKind::GlobalWind10m,
    GridOverlayKind::GlobalPrecip,
    GridOverlayKind::ModelDiff,
    GridOverlayKind::Mrms,
    GridOverlayKind::Mosaic,
    GridOverlayKind::Hrrr,
    GridOverlayKind::Cape,
    GridOverlayKind::Srh,
    GridOverlayKind::Smoke,
    GridOverlayKind::Snowfall,
    GridOverlayKind::SnowAnalysis,
    GridOverlayKind::PrecipType,
    GridOverlayKind::ThunderProb,
    GridOverlayKind::SnowBands,
    GridOverlayKind::PrecipRate,
    GridOverlayKind::Qpe1h,
    GridOverlayKind::Qpe24h,
    GridOverlayKind::FlashFlood,
    GridOverlayKind::HailSwath,
    GridOverlayKind::CompositeLocal,
    GridOverlayKind::Vil,
    GridOverlayKind::VilLocal,
    GridOverlayKind::EchoTops,
    GridOverlayKind::EtopLocal,
    GridOverlayKind::VilDensity,
    GridOverlayKind::HailMehs,
    GridOverlayKind::HailPosh,
    GridOverlayKind::Hca,
    GridOverlayKind::UpdraftHelicity,
    GridOverlayKind::Rotation,
    GridOverlayKind::Mesh,
    GridOverlayKind::AzShear,
    GridOverlayKind::Lightning,
    GridOverlayKind::GlmFed,
};

// 1 = drawn first.
std::size_t grid_draw_position(GridOverlayKind kind);
GridStage grid_stage(GridOverlayKind kind);

// The kind's name as the settings and reports spell it ("GlmFed", "ModelDiff").
std::string_view display_grid_overlay_kind(GridOverlayKind kind);

}  // namespace gustline
