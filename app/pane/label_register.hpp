#pragma once
// The label register of a frame: the screen boxes of the labels and plots
// accepted so far, so no two overlap, and the ids accepted in the frame
// before, which the ordering puts first so a label that stood keeps its place
// instead of flickering with a neighbour.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gustline {

struct LabelBox {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

struct LabelRegister {
  std::vector<LabelBox> boxes;             // accepted this frame
  std::unordered_set<std::uint64_t> ids;   // accepted this frame
  std::unordered_set<std::uint64_t> kept;  // accepted in the frame before
  std::uint32_t priority = 0;              // code of the last caller
  // The accepted boxes by the square of the screen they touch (indices
  // into `boxes`), so a view of hundreds of names tests each against its
  // neighbours only; boxes over many squares are tested always.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> squares;
  std::vector<std::uint32_t> large;
  std::size_t indexed = 0;  // boxes the squares know
};

// Starts a frame: this frame's ids become the kept ones, the boxes go.
void begin_label_frame(LabelRegister& reg);

// 64-bit FNV-1a of the bytes: the id of a label text or a station id.
std::uint64_t label_id(std::string_view text);

// True when `box` overlaps no accepted box (touching edges overlap); then the
// box is stored and the id noted.
bool register_label_box(LabelRegister& reg, std::uint64_t id, LabelBox box, std::uint32_t priority);

// One layer's own labels kept apart: true when `box` overlaps none of
// `placed` (touching edges overlap); then it joins them.
bool place_local_label(std::vector<LabelBox>& placed, LabelBox box);

struct LabelCandidate {
  std::uint64_t id = 0;
  bool flag = false;  // preferred within its group
  std::uint64_t rank = 0;
};

// Kept ids first, then flagged ones, then by ascending rank; stable.
void order_label_candidates(std::vector<const LabelCandidate*>& candidates,
                            const std::unordered_set<std::uint64_t>& kept);

}  // namespace gustline
