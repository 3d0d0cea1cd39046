#pragma once
// The colour-table editor's own state: whether it is open, the moment
// edited, the moment the working copy was loaded for (none: load it again)
// and the working copy the body edits until a save applies it.

#include <cstdint>
#include <optional>

#include "app/render/colormap.hpp"

namespace gustline {

struct PaletteEditorState {
  bool open = false;
  std::uint8_t moment = 0;
  std::optional<std::uint8_t> loaded;
  std::optional<ColorTable> table;
};

}  // namespace gustline
