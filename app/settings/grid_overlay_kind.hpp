#pragma once
// The kinds of gridded overlay field. The numeric values are the declaration
// order and are part of the renderer's interface.

#include <array>
#include <cstddef>
#include <cstdint>

namespace gustline {

enum class GridOverlayKind : std::uint8_t {
  Mrms,
  Hrrr,
  Rotation,
  Mesh,
  AzShear,
  Lightning,
  PrecipRate,
  Qpe1h,
  Qpe24h,
  Cape,
  Srh,
  PrecipType,
  FlashFlood,
  Vil,
  EchoTops,
  HailSwath,
  Hca,
  UpdraftHelicity,
  Smoke,
  Mosaic,
  CompositeLocal,
  VilLocal,
  VilDensity,
  EtopLocal,
  HailMehs,
  HailPosh,
  Snowfall,
  SnowAnalysis,
  GlobalMslp,
  GlobalHeight500,
  GlobalTemp2m,
  GlobalWind10m,
  GlobalPrecip,
  SnowBands,
  ThunderProb,
  GlmFed,
  ModelDiff,
};

inline constexpr std::size_t kGridOverlayKindCount = 37;

// The fields from the bottom of the map's stack to its top: the global and
// model fields under the radar-derived ones, lightning last. The legends read
// it top down, a workspace saves its fields in it.
inline constexpr std::array<GridOverlayKind, kGridOverlayKindCount> kGridOverlayStackOrder = {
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

}  // namespace gustline
