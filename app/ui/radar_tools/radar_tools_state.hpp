#pragma once
// The radar tool pages' own state. The wind profile opens with the Hodo
// overlay and the cross-section with a built section, so only the 3D view,
// the CAPPI slice and the Layer Manager keep an open flag of their own.

namespace gustline {

struct Volume3dWindowState {
  bool open = false;
};

struct CappiSliceState {
  bool open = false;
};

struct LayerManagerState {
  bool open = false;
};

}  // namespace gustline
