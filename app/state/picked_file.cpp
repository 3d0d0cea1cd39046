/*
 * Maps each pick kind to its dialog filter and keeps the one pending pick behind a mutex. Storing
 * and taking both lock that mutex for the whole exchange.
 */
#include "app/state/picked_file.hpp"

#include <array>
#include <mutex>
#include <utility>

namespace gustline {
namespace {

std::mutex& picked_slot_mutex() {
  static std::mutex m;
  return m;
}
std::optional<PickedFile>& picked_slot() {
  static std::optional<PickedFile> slot;
  return slot;
}

// The filter hands out spans over these arrays, so they need static storage; an array local to
// pick_filter would leave the span dangling.
constexpr std::array<std::string_view, 1> kPickJsonExt = {"json"};
constexpr std::array<std::string_view, 2> kPickPaletteExt = {"pal", "pal3"};
constexpr std::array<std::string_view, 1> kPickPngExt = {"png"};
constexpr std::array<std::string_view, 4> kPickSoundExt = {"wav", "mp3", "ogg", "flac"};
constexpr std::array<std::string_view, 1> kPickGpxExt = {"gpx"};

}  // namespace

PickFilter pick_filter(PickKind kind) {
  switch (kind) {
    case PickKind::SettingsBundle:
      return {"Settings bundle", kPickJsonExt};
    case PickKind::Palette:
      return {"GRLevelX color table", kPickPaletteExt};
    case PickKind::MarkerIcon:
      return {"Marker icon", kPickPngExt};
    case PickKind::AlertSoundFile:
      return {"Alert sound", kPickSoundExt};
    case PickKind::GpxTrack:
      return {"GPX track", kPickGpxExt};
  }
  // Reached only by a value outside the enumerators, such as a cast 7.
  return {"GPX track", kPickGpxExt};
}

void store_global_text_record(PickedFile picked) {
  std::lock_guard lock(picked_slot_mutex());
  picked_slot() = std::move(picked);
}

std::optional<PickedFile> take_global_picked_file() {
  std::lock_guard lock(picked_slot_mutex());
  // Moving out of an optional leaves it engaged; the exchange with nullopt empties the slot, so a
  // pick is taken once.
  return std::exchange(picked_slot(), std::nullopt);
}

}  // namespace gustline
