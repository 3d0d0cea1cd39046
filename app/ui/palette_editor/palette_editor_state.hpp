#pragma once
// The colour-table editor's own state: whether it is open, the moment
// edited, the moment the working copy was loaded for (none: load it again),
// the working copy the body edits until a save applies it, and the text of
// an imported palette file until the editor takes it; the answers of the
// saves written off the frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/render/colormap.hpp"
#include "app/settings/enums.hpp"
#include "base/channel.hpp"

namespace gustline {

// A save's file written (its path) or not (why), for the entry `key`.
struct PaletteSaveAnswer {
  std::string key;
  std::string path;
  std::optional<std::string> error;
};

struct PaletteEditorState {
  bool open = false;
  std::uint8_t moment = 0;
  std::optional<std::uint8_t> loaded;
  std::optional<ColorTable> table;
  // A palette file the editor's import read, until the editor takes it.
  std::optional<std::string> picked_text;
  std::shared_ptr<base::Channel<PaletteSaveAnswer>> saves = base::make_channel<PaletteSaveAnswer>();
};

// The open flag of `WindowKind::Palettes` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(PaletteEditorState& s, WindowKind kind) {
  return kind == WindowKind::Palettes ? &s.open : nullptr;
}

}  // namespace gustline
