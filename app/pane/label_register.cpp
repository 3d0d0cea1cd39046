/*
 * Decides which labels may stand on the screen by testing each new box against those already
 * accepted. A frame begins by turning the last accepted ids into the kept set, candidates are then
 * ordered with that set, and each is offered in turn, so the earlier one wins a contested spot.
 * Accepted boxes are also indexed by coarse screen squares, which spares a crowded frame the full
 * scan.
 */
#include "app/pane/label_register.hpp"

#include <algorithm>
#include <cmath>

namespace gustline {

namespace {

constexpr float kSquare = 64;
constexpr int kLargeSquares = 16;

bool label_boxes_overlap(const LabelBox& box, const LabelBox& s) {
  return box.max_x >= s.min_x && box.max_y >= s.min_y && box.min_x <= s.max_x && box.min_y <= s.max_y;
}

// The squares a box touches, or none for a box too large or not finite
// (those go to the list tested always).
struct SquareSpan {
  // The end lies before the start by default, so a span returned only as large covers no square.
  std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool large = false;
};
SquareSpan squares_of(const LabelBox& b) {
  const float v[] = {b.min_x, b.min_y, b.max_x, b.max_y};
  // Checked before the casts below, as converting NaN or a huge float to an integer is undefined.
  for (const float f : v)
    if (!std::isfinite(f) || std::abs(f) > 1e7f) return {.large = true};
  // Floor rather than truncation keeps negative coordinates apart: -10 falls in square -1, not 0.
  // A box from x 10 to 130 touches columns 0 to 2.
  SquareSpan s{static_cast<std::int64_t>(std::floor(b.min_x / kSquare)),
               static_cast<std::int64_t>(std::floor(b.min_y / kSquare)),
               static_cast<std::int64_t>(std::floor(b.max_x / kSquare)),
               static_cast<std::int64_t>(std::floor(b.max_y / kSquare))};
  s.large = (s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > kLargeSquares;
  return s;
}
std::uint64_t square_key(std::int64_t x, std::int64_t y) {
  // Narrowing y to 32 bits first keeps the sign bits of a negative y out of the half that holds x.
  return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint32_t>(y);
}

}  // namespace

void begin_label_frame(LabelRegister& reg) {
  reg.kept = std::move(reg.ids);
  // A moved-from set has no promised contents, so it is cleared explicitly.
  reg.ids.clear();
  reg.boxes.clear();
  reg.squares.clear();
  reg.large.clear();
  reg.indexed = 0;
}

std::uint64_t label_id(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// A refused box changes nothing but the priority code, so the caller may try another position
// under the same id.
bool register_label_box(LabelRegister& reg, std::uint64_t id, LabelBox box, std::uint32_t priority) {
  reg.priority = priority;
  const SquareSpan span = squares_of(box);
  const auto hits = [&](std::uint32_t i) { return label_boxes_overlap(box, reg.boxes[i]); };
  bool overlaps = false;
  // A register filled by hand (a test's) holds boxes the squares do not know.
  if (span.large || reg.boxes.size() < 32 || reg.indexed != reg.boxes.size()) {
    overlaps = std::any_of(reg.boxes.begin(), reg.boxes.end(), [&](const LabelBox& s) { return label_boxes_overlap(box, s); });
  } else {
    overlaps = std::any_of(reg.large.begin(), reg.large.end(), hits);
    for (std::int64_t x = span.x0; x <= span.x1 && !overlaps; ++x)
      for (std::int64_t y = span.y0; y <= span.y1 && !overlaps; ++y)
        if (const auto in = reg.squares.find(square_key(x, y)); in != reg.squares.end())
          overlaps = std::any_of(in->second.begin(), in->second.end(), hits);
  }
  if (overlaps) return false;
  const auto index = static_cast<std::uint32_t>(reg.boxes.size());
  // Must be read before the push, which changes the size. Once the index is out of step it stays
  // so until the next frame begins, and every test is a full scan.
  const bool was_indexed = reg.indexed == reg.boxes.size();
  reg.boxes.push_back(box);
  reg.ids.insert(id);
  if (!was_indexed) return true;
  ++reg.indexed;
  if (span.large) {
    reg.large.push_back(index);
  } else {
    for (std::int64_t x = span.x0; x <= span.x1; ++x)
      for (std::int64_t y = span.y0; y <= span.y1; ++y) reg.squares[square_key(x, y)].push_back(index);
  }
  return true;
}

bool place_local_label(std::vector<LabelBox>& placed, LabelBox box) {
  const bool overlaps = std::any_of(placed.begin(), placed.end(), [&](const LabelBox& s) {
    return box.max_x >= s.min_x && box.max_y >= s.min_y && box.min_x <= s.max_x && box.min_y <= s.max_y;
  });
  if (overlaps) return false;
  placed.push_back(box);
  return true;
}

void order_label_candidates(std::vector<const LabelCandidate*>& candidates,
                            const std::unordered_set<std::uint64_t>& kept) {
  // Each candidate looked up once, not at every comparison.
  std::vector<std::pair<bool, const LabelCandidate*>> keyed;
  keyed.reserve(candidates.size());
  for (const LabelCandidate* c : candidates) keyed.emplace_back(kept.contains(c->id), c);
  // Equal candidates keep their incoming order, so the result does not vary between frames with
  // the same input.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first;
    if (a.second->flag != b.second->flag) return a.second->flag;
    return a.second->rank < b.second->rank;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) candidates[i] = keyed[i].second;
}

}  // namespace gustline
