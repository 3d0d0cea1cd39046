#pragma once
// The shapes the pane's overlays paint, in screen points, as plain values:
// an overlay's view model returns a list of them (and its hover texts), the
// pane frame paints the list with the toolkit's painter, and a test reads
// the positions and colours without a window.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace gustline {

// Premultiplied by its alpha.
struct ShapeColour {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const ShapeColour&) const = default;
};

// A straight (unmultiplied) colour in the premultiplied form, rounded.
ShapeColour premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

struct ShapeVertex {
  float x = 0, y = 0, u = 0, v = 0;
  ShapeColour colour{};
  bool operator==(const ShapeVertex&) const = default;
};

// Triangles of coloured vertices, painted in one call; with a texture its
// vertices' (u, v) read it, tinted by their colour.
struct ShapeMesh {
  std::vector<ShapeVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::uint64_t texture = 0;
  bool operator==(const ShapeMesh&) const = default;
};

struct RectShape {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  ShapeColour colour{};
  float rounding = 0;
  float thickness = 0;  // 0: filled; else an outline inside the edge
  bool operator==(const RectShape&) const = default;
};

struct CircleShape {
  float x = 0, y = 0, radius = 0;
  ShapeColour colour{};
  float thickness = 0;  // 0: filled
  bool operator==(const CircleShape&) const = default;
};

struct PolylineShape {
  std::vector<float> points;  // x0, y0, x1, y1, ...
  ShapeColour colour{};
  float thickness = 1;
  bool closed = false;
  bool operator==(const PolylineShape&) const = default;
};

enum class TextAnchor : std::uint8_t {
  TopLeft,
  TopRight,
  Centre,
  LeftMiddle,
  CentreBottom,
  LeftBottom,
  RightBottom,
  RightTop,
  CentreTop,
  RightMiddle
};

// Where a text of `width` x `height` points starts so that its anchor lies at
// (x, y).
std::array<float, 2> text_top_left(TextAnchor anchor, float x, float y, float width, float height);

enum class TextFont : std::uint8_t { Proportional, Monospace };

// A text drawn as it stands (never read as a format).
struct TextShape {
  float x = 0, y = 0;
  std::string text;
  ShapeColour colour{};
  float size = 13;
  TextAnchor anchor = TextAnchor::TopLeft;
  TextFont font = TextFont::Proportional;
  bool operator==(const TextShape&) const = default;
};

// An uploaded texture over a square, untinted.
struct ImageShape {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::uint64_t texture = 0;
  float rounding = 0;
  bool operator==(const ImageShape&) const = default;
};

using Shape = std::variant<RectShape, CircleShape, PolylineShape, TextShape, ShapeMesh, ImageShape>;
using ShapeList = std::vector<Shape>;

// The shapes from index `from` on drawn at `strength` (0 to 1) of their
// opacity: every colour, vertex colours included. Images are untinted and
// stay as they are.
void fade_shapes(ShapeList& shapes, std::size_t from, float strength);

// A screen box and the text shown while the pointer is inside it.
struct HoverText {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::string text;
  bool operator==(const HoverText&) const = default;
};

// The texts of every box under (x, y), in list order.
std::vector<std::string> hover_texts_at(const std::vector<HoverText>& boxes, float x, float y);

}  // namespace gustline
