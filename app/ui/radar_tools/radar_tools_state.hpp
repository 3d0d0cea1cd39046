#pragma once
// The radar tool pages' own state: the cross-section (its moment, grid and
// picture, the volume it was last asked over and its build off the frame),
// the 3D view (open flag, camera, the value range and the paint of the volume
// it holds, and its volume build), the CAPPI slice (open flag, height,
// picture, what it was asked for and its build) and the Layer Manager's open
// flag. The wind profile opens with the Hodo overlay and the cross-section
// with a built section, so neither has an open flag of its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pane/camera.hpp"
#include "app/render/raymarch.hpp"
#include "app/render/ui_texture.hpp"
#include "app/render/volume3d.hpp"
#include "app/settings/enums.hpp"
#include "app/tasks/off_frame.hpp"
#include "base/channel.hpp"
#include "dezova/analysis/cross_section.hpp"

namespace radar_archive {
struct RadarScan;
}  // namespace radar_archive

namespace gustline {

// A cross-section as built off the frame: the grid and its picture.
struct SectionPicture {
  std::shared_ptr<const dezova::CrossSection> grid;
  RgbaImage image;
};

struct CrossSectionState {
  std::uint8_t moment = 0;
  std::shared_ptr<const dezova::CrossSection> grid;
  SharedUiTexture texture;
  std::weak_ptr<const radar_archive::RadarScan> volume;
  OffFrameJob<std::shared_ptr<const SectionPicture>> job;
};

// The 3D view's paint of one frame: where, with which uniforms, and the
// volume to upload first (taken once).
struct Volume3dPaint {
  PaneRect rect;
  RaymarchUniforms uniforms{};
  std::optional<VolumeUpload> upload;
  std::optional<RaymarchResources> gpu;  // made at the first paint, in the window's context
};

// The 3D view: its camera, the value range of the volume it holds and the
// paint of this frame; its build: the key and grid size of the last build
// started, the running build's answer (closed empty when it failed), and a
// finished build waiting for the view to take it.
struct Volume3dWindowState {
  bool open = false;
  Volume3dCamera camera;
  std::optional<std::array<float, 2>> range;
  std::shared_ptr<Volume3dPaint> paint;
  std::optional<std::pair<std::string, std::uint64_t>> built_for;
  std::shared_ptr<base::Channel<Volume3dBuilt>> job;
  std::optional<Volume3dBuilt> upload;
};

// What a CAPPI picture was built from: the volume (a live chunk makes a new
// one), the site and the height, compared bit for bit.
struct CappiKey {
  std::weak_ptr<const radar_archive::RadarScan> volume;
  std::string site;
  std::uint32_t height_bits = 0;
  bool same_as(const CappiKey& o) const {
    return !volume.owner_before(o.volume) && !o.volume.owner_before(volume) && !volume.expired() &&
           site == o.site && height_bits == o.height_bits;
  }
};

struct CappiSliceState {
  bool open = false;
  float height = 3.0f;
  SharedUiTexture texture;
  std::optional<CappiKey> key;
  OffFrameJob<std::shared_ptr<const RgbaImage>> job;
};

struct LayerManagerState {
  bool open = false;
};

struct RadarToolsState {
  CrossSectionState section;
  Volume3dWindowState volume3d;
  CappiSliceState cappi;
  LayerManagerState layer_manager;
};

// The open flag of `WindowKind::Cappi`, `WindowKind::Volume3d`,
// `WindowKind::LayerManager` (none for another kind): every way that opens a
// window by its kind sets it.
inline bool* window_flag(RadarToolsState& s, WindowKind kind) {
  switch (kind) {
    case WindowKind::Cappi:
      return &s.cappi.open;
    case WindowKind::Volume3d:
      return &s.volume3d.open;
    case WindowKind::LayerManager:
      return &s.layer_manager.open;
    default:
      return nullptr;
  }
}

}  // namespace gustline
