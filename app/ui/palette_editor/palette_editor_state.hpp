#pragma once
// The colour-table editor's own state: whether it is open, the moment
// edited, the moment the working copy was loaded for (none: load it again),
// the working copy the body edits until a save applies it, and the text of
// an imported palette file until the editor takes it.

#include <cstdint>
#include <optional>
#include <string>

#include "app/render/colormap.hpp"

namespace gustline {

struct PaletteEditorState {
  bool open = false;
  std::uint8_t moment = 0;
  std::optional<std::uint8_t> loaded;
  std::optional<ColorTable> table;
  // A palette file the editor's import read, until the editor takes it.
  std::optional<std::string> picked_text;
};

}  // namespace gustline
