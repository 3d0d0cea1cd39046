#pragma once
// The kinds of gridded overlay field. The numeric values are the declaration
// order and are part of the renderer's interface.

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

}  // namespace gustline
