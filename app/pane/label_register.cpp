#include "app/pane/label_register.hpp"

#include <algorithm>

namespace gustline {

void begin_label_frame(LabelRegister& reg) {
  reg.kept = std::move(reg.ids);
  reg.ids.clear();
  reg.boxes.clear();
}

std::uint64_t label_id(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool register_label_box(LabelRegister& reg, std::uint64_t id, LabelBox box, std::uint32_t priority) {
  reg.priority = priority;
  const bool overlaps = std::any_of(reg.boxes.begin(), reg.boxes.end(), [&](const LabelBox& s) {
    return box.max_x >= s.min_x && box.max_y >= s.min_y && box.min_x <= s.max_x && box.min_y <= s.max_y;
  });
  if (overlaps) return false;
  reg.boxes.push_back(box);
  reg.ids.insert(id);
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
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const LabelCandidate* a, const LabelCandidate* b) {
                     const bool ka = kept.contains(a->id), kb = kept.contains(b->id);
                     if (ka != kb) return ka;
                     if (a->flag != b->flag) return a->flag;
                     return a->rank < b->rank;
                   });
}

}  // namespace gustline
