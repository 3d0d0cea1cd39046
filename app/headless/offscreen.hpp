#pragma once
// One map frame drawn without a window and written as a PNG file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "app/render/map_frame.hpp"
#include "app/render/map_renderer.hpp"
#include "base/result.hpp"

namespace gustline {

// The record the window's map pane hands the renderer every frame is the one
// drawn here: the frame's view_id is the pane it updates and the pane painted.
// Headless builders use pane 0 and leave the wind inputs absent.
using HeadlessFrame = MapFrame;

// Square edge of every headless image: 1000 until set; settings are clamped to 256..2048.
std::uint32_t headless_image_size();
void set_headless_image_size(std::uint32_t edge);

// The background every off-screen frame is cleared to (linear), stored through
// the sRGB target as (63, 63, 80, 255).
inline constexpr float kHeadlessClear[4] = {0.05f, 0.05f, 0.08f, 1.0f};

// Bytes per row of the read-back buffer: edge x 4 rounded up to 256.
std::uint32_t readback_row_pitch(std::uint32_t edge);

// Rows of `pitch` bytes, the bottom row first (as GL reads them), to
// contiguous RGBA rows of width x 4 bytes, the top row first. Fails when the
// buffer holds fewer than pitch x height bytes or a row does not fit its pitch.
base::Result<std::vector<std::uint8_t>> strip_row_padding_flipped(std::span<const std::uint8_t> rows,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  std::uint32_t pitch);

// Clears the bound framebuffer to `clear` and paints one view into it.
void encode_headless_pass(const MapRenderer& renderer, std::uint32_t edge, std::int32_t pane_id,
                          const float (&clear)[4]);

// Reads the bound framebuffer's edge x edge pixels through a pack buffer with
// the 256-byte row pitch; top row first.
base::Result<std::vector<std::uint8_t>> read_back_frame(std::uint32_t edge);

// Pane `pane` of a prepared renderer drawn into a fresh square target of
// `edge` pixels and read back, top row first.
base::Result<std::vector<std::uint8_t>> render_pane_image(const MapRenderer& renderer, std::int32_t pane,
                                                          std::uint32_t edge);

// 8-bit RGBA PNG with fast deflate and adaptive filters; the format comes from
// the extension (any case), and only PNG is written. The file is written whole.
base::Status encode_png(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                        std::uint32_t width, std::uint32_t height);

// Creates its own context, renderer and target, draws the frame and writes
// the PNG, with `corner_note` (when not empty) stamped at its lower left.
// Prints "adapter: {name}" and, unless the caller will move the file on and
// name it there, "wrote {path}" on standard output.
base::Status render_offscreen_frame(HeadlessFrame frame, const std::filesystem::path& path,
                                    std::string_view corner_note = {});
// The same at `edge` pixels instead of headless_image_size().
base::Status render_offscreen_frame(HeadlessFrame frame, const std::filesystem::path& path,
                                    std::string_view corner_note, std::uint32_t edge,
                                    bool report_written = true);

// The same, returning the pixels (top row first) instead of writing them.
base::Result<std::vector<std::uint8_t>> render_offscreen_pixels(HeadlessFrame frame, std::uint32_t edge);

}  // namespace gustline
