#pragma once
// A file the user picked in an open-file dialog, waiting in one process-wide
// slot for the frame to carry it out. The dialog answers from its own thread,
// so the slot is behind a lock; it holds one request, and a new one replaces
// a request the frame has not taken yet.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gustline {

enum class PickKind : std::uint8_t {
  SettingsBundle = 0,
  Palette = 1,
  MarkerIcon = 2,
  AlertSoundFile = 3,
  GpxTrack = 4
};

struct PickedFile {
  // What the requester wants done: a product key or kPaletteEditorContext
  // (Palette), a marker index in decimal (MarkerIcon), an alert-sound row's
  // label (AlertSoundFile); empty otherwise.
  std::string context;
  std::filesystem::path path;
  PickKind kind = PickKind::SettingsBundle;
  friend bool operator==(const PickedFile&, const PickedFile&) = default;
};

// The colour-table editor's own palette import.
inline constexpr std::string_view kPaletteEditorContext =
    "\x01"
    "editor";

// The one filter the open-file dialog offers for a kind.
struct PickFilter {
  std::string_view name;
  std::span<const std::string_view> extensions;
};
PickFilter pick_filter(PickKind kind);

// Replaces the slot's content with the request.
void store_global_text_record(PickedFile picked);
// Takes the slot's content out, leaving it empty.
std::optional<PickedFile> take_global_picked_file();

}  // namespace gustline
