#include "app/actions/keyboard_nav.hpp"
#include "app/tests/ui_harness.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/actions/key_actions.hpp"
#include "app/frame/fonts.hpp"
#include "app/ui/widgets/tool_window.hpp"

namespace test_support {
namespace {

// UiMotionOff guards alive: a harness made under one stands still too.
int g_motion_off = 0;

}  // namespace

UiHarness::UiHarness(float width, float height) {
  context_ = ImGui::CreateContext();
  // A context made while another is current leaves that one current.
  ImGui::SetCurrentContext(context_);
  ui_state_.recorder = &recorder_;
  gustline::attach_ui_context_state(ui_state_);
  if (g_motion_off > 0) gustline::set_ui_motion(true, false);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  gustline::install_ui_fonts(*io.Fonts, gustline::kUiFontPixels);
  // Building the atlas is all a renderer would do before the first frame.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
}

UiHarness::~UiHarness() {
  ImGui::DestroyContext(context_);
}

void UiHarness::enable_keyboard_navigation() {
  ImGui::SetCurrentContext(context_);
  gustline::enable_keyboard_navigation(ImGui::GetIO());
}

void UiHarness::frame(const Draw& draw) {
  ImGui::SetCurrentContext(context_);
  recorder_.clear();
  keys_.begin_frame();
  gustline::feed_navigation_keys(ImGui::GetIO());
  ImGui::NewFrame();
  if (draw) draw();
  ImGui::Render();
}

std::optional<gustline::UiItem> UiHarness::find(std::string_view label) const {
  for (const auto& item : recorder_.items())
    if (item.label == label) return item;
  return std::nullopt;
}

std::optional<gustline::UiItem> UiHarness::find(std::string_view window, std::string_view label) const {
  for (const auto& item : recorder_.items())
    if (item.window == window && item.label == label) return item;
  return std::nullopt;
}

void UiHarness::mouse_to(float x, float y) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MousePos = ImVec2(x, y);
}

void UiHarness::mouse_button(bool down) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Gestures come a few frames apart; two presses at one place must not
  // count as ImGui's double click (which turns a drag field into a text field).
  if (down && !io.MouseDown[0]) io.MouseClickedTime[0] = -1e9;
  io.MouseDown[0] = down;
}

namespace {

gustline::Modifiers held_modifiers() {
  const ImGuiIO& io = ImGui::GetIO();
  return {.alt = io.KeyAlt, .ctrl = io.KeyCtrl, .shift = io.KeyShift, .mac_cmd = io.KeySuper, .command = io.KeyCtrl};
}

}  // namespace

void UiHarness::key(int imgui_key_index, bool down) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // As the window's callbacks do: every press is queued for the next frame.
  if (down && !io.KeysDown[imgui_key_index])
    keys_.press(imgui_key_index, held_modifiers());
  io.KeysDown[imgui_key_index] = down;
}

void UiHarness::type_characters(std::string_view text) {
  ImGui::SetCurrentContext(context_);
  for (const char c : text) keys_.typed(static_cast<unsigned char>(c), held_modifiers());
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
}

void UiHarness::press_key(int imgui_key, const Draw& draw) {
  ImGui::SetCurrentContext(context_);
  const int slot = ImGui::GetIO().KeyMap[imgui_key];
  key(slot, true);
  frame(draw);
  key(slot, false);
  frame(draw);
}

bool UiHarness::click(const gustline::UiItem& item, const Draw& draw) {
  mouse_to((item.min_x + item.max_x) / 2, (item.min_y + item.max_y) / 2);
  frame(draw);  // hover
  mouse_button(true);
  frame(draw);
  mouse_button(false);
  frame(draw);
  frame(draw);  // what the click changed, laid out
  return true;
}

bool UiHarness::click(std::string_view label, const Draw& draw) {
  const auto item = find(label);
  return item && click(*item, draw);
}

bool UiHarness::click_at(std::string_view label, float fraction, const Draw& draw) {
  auto item = find(label);
  if (!item) return false;
  // An item holds its left edge but not its right one.
  const float x =
      std::clamp(item->min_x + fraction * (item->max_x - item->min_x), item->min_x, item->max_x - 1);
  item->min_x = item->max_x = x;
  return click(*item, draw);
}

bool UiHarness::type_text(std::string_view label, std::string_view text, const Draw& draw) {
  if (!click(label, draw)) return false;
  type_characters(text);
  frame(draw);
  return true;
}

bool UiHarness::pick(std::string_view combo, std::string_view option, const Draw& draw) {
  if (!click(combo, draw)) return false;
  frame(draw);  // a list that just opened is laid out a frame later
  const auto item = find(std::string(combo) + "/" + std::string(option));
  if (item) click(*item, draw);
  // The list closes for good (without the option, as a click beside it would)
  // and the recorder shows the frame after.
  frame([&] {
    if (draw) draw();
    if (!item) ImGui::ClosePopupsOverWindow(nullptr, false);
  });
  frame(draw);
  return item.has_value();
}

bool UiHarness::double_click(std::string_view label, const Draw& draw) {
  const auto item = find(label);
  if (!item) return false;
  mouse_to((item->min_x + item->max_x) / 2, (item->min_y + item->max_y) / 2);
  frame(draw);
  mouse_button(true);
  frame(draw);
  mouse_button(false);
  frame(draw);
  // The second press keeps the first one's time, so it counts as a double click.
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MouseDown[0] = true;
  frame(draw);
  mouse_button(false);
  frame(draw);
  return true;
}

bool UiHarness::drag(std::string_view label, float dx, float dy, const Draw& draw) {
  const auto item = find(label);
  if (!item) return false;
  const float x = (item->min_x + item->max_x) / 2, y = (item->min_y + item->max_y) / 2;
  mouse_to(x, y);
  frame(draw);
  mouse_button(true);
  frame(draw);
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    mouse_to(x + dx * static_cast<float>(i) / kSteps, y + dy * static_cast<float>(i) / kSteps);
    frame(draw);
  }
  mouse_button(false);
  frame(draw);
  return true;
}

std::vector<gustline::UiItem> UiHarness::items_in(std::string_view window) const {
  std::vector<gustline::UiItem> out;
  for (const auto& item : recorder_.items())
    if (item.window == window) out.push_back(item);
  return out;
}

std::vector<DrawnWindow> UiHarness::drawn_windows() const {
  std::vector<DrawnWindow> out;
  for (ImGuiWindow* w : context_->Windows) {
    if (!w->WasActive || w->Hidden || (w->Flags & ImGuiWindowFlags_ChildWindow)) continue;
    if (w->Size.x <= 0 || w->Size.y <= 0) continue;
    // ImGui's implicit window stays until something is drawn outside a window.
    if (std::string_view(w->Name) == "Debug##Default") continue;
    DrawnWindow d;
    d.name = w->Name;
    d.min_x = w->Pos.x;
    d.min_y = w->Pos.y;
    d.max_x = w->Pos.x + w->Size.x;
    d.max_y = w->Pos.y + w->Size.y;
    d.tooltip = (w->Flags & ImGuiWindowFlags_Tooltip) != 0;
    d.popup = (w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu)) != 0;
    d.background = (w->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) != 0 &&
                   (w->Flags & ImGuiWindowFlags_NoBackground) != 0;
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> UiHarness::layout_faults(const std::function<bool(const DrawnWindow&)>& layered) const {
  const ImVec2 view = context_->IO.DisplaySize;
  const auto windows = drawn_windows();
  const auto free_to_overlap = [&](const DrawnWindow& w) {
    return w.popup || w.tooltip || w.background || (layered && layered(w));
  };
  // Half a pixel of shared edge is two windows side by side, not an overlap.
  constexpr float kEdge = 0.5f;
  std::vector<std::string> faults;
  for (const auto& w : windows) {
    // Invisible areas (the window's resize borders) may hang over the edge.
    if (w.background) continue;
    if (w.min_x < -kEdge || w.min_y < -kEdge || w.max_x > view.x + kEdge || w.max_y > view.y + kEdge)
      faults.push_back(w.name + " reaches past the viewport (" + std::to_string(int(w.min_x)) + "," +
                       std::to_string(int(w.min_y)) + ")-(" + std::to_string(int(w.max_x)) + "," +
                       std::to_string(int(w.max_y)) + ")");
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    for (std::size_t j = i + 1; j < windows.size(); ++j) {
      const auto &a = windows[i], &b = windows[j];
      if (free_to_overlap(a) || free_to_overlap(b)) continue;
      const float ox = std::min(a.max_x, b.max_x) - std::max(a.min_x, b.min_x);
      const float oy = std::min(a.max_y, b.max_y) - std::max(a.min_y, b.min_y);
      if (ox > kEdge && oy > kEdge)
        faults.push_back(b.name + " overlaps " + a.name + " by " + std::to_string(int(ox)) + " x " +
                         std::to_string(int(oy)));
    }
  }
  return faults;
}

UiMotionOff::UiMotionOff() {
  ++g_motion_off;
  gustline::set_ui_motion(true, false);
}
UiMotionOff::~UiMotionOff() {
  --g_motion_off;
  gustline::set_ui_motion(false, false);
}
std::vector<std::string> UiHarness::items_past_side_edges(std::string_view window) const {
  const ImGuiWindow* w = nullptr;
  for (ImGuiWindow* candidate : context_->Windows)
    if (candidate->WasActive && !(candidate->Flags & ImGuiWindowFlags_ChildWindow) && window == candidate->Name)
      w = candidate;
  if (!w) return {std::string(window) + " was not drawn"};
  // What the toolkit clips at: the window less half its padding (a header
  // row spans into that half on purpose), and less its border, which a
  // window without padding lets its buttons run under.
  const float left = w->InnerClipRect.Min.x - w->WindowBorderSize;
  const float right = w->InnerClipRect.Max.x + w->WindowBorderSize;
  // A child's name is its parent's, a slash and its own.
  const std::string child_prefix = std::string(window) + "/";
  constexpr float kEdge = 0.5f;
  std::vector<std::string> out;
  for (const auto& item : recorder_.items()) {
    if (item.window != window && !item.window.starts_with(child_prefix)) continue;
    if (item.label == item.window) continue;  // the window itself
    if (item.min_x < left - kEdge || item.max_x > right + kEdge)
      out.push_back("\"" + item.label + "\" spans x " + std::to_string(int(item.min_x)) + ".." +
                    std::to_string(int(item.max_x)) + " in " + std::string(window) + "'s " + std::to_string(int(left)) +
                    ".." + std::to_string(int(right)));
  }
  return out;
}

std::vector<std::string> UiHarness::windows_over(const gustline::UiItem& item) const {
  // The item's own top-level window: its name up to a child's slash.
  const std::string own = item.window.substr(0, item.window.find('/'));
  std::vector<std::string> out;
  bool in_front = false;
  for (const auto& w : drawn_windows()) {
    if (w.name == own) {
      in_front = true;
      continue;
    }
    if (!in_front || w.tooltip) continue;
    if (std::min(w.max_x, item.max_x) - std::max(w.min_x, item.min_x) > 0.5f &&
        std::min(w.max_y, item.max_y) - std::max(w.min_y, item.min_y) > 0.5f)
      out.push_back(w.name);
  }
  return out;
}

std::vector<DrawnWindow> UiHarness::foreground_fills(unsigned colour) const {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  const ImDrawList* list = ImGui::GetForegroundDrawList();
  ImGui::SetCurrentContext(previous);
  // A filled rectangle without rounding is four vertices in a row, all of
  // its colour.
  std::vector<DrawnWindow> out;
  const auto& v = list->VtxBuffer;
  for (int i = 0; i + 4 <= v.Size;) {
    if (v[i].col != colour || v[i + 1].col != colour || v[i + 2].col != colour || v[i + 3].col != colour) {
      ++i;
      continue;
    }
    DrawnWindow r;
    r.name = "fill";
    r.min_x = std::min({v[i].pos.x, v[i + 1].pos.x, v[i + 2].pos.x, v[i + 3].pos.x});
    r.min_y = std::min({v[i].pos.y, v[i + 1].pos.y, v[i + 2].pos.y, v[i + 3].pos.y});
    r.max_x = std::max({v[i].pos.x, v[i + 1].pos.x, v[i + 2].pos.x, v[i + 3].pos.x});
    r.max_y = std::max({v[i].pos.y, v[i + 1].pos.y, v[i + 2].pos.y, v[i + 3].pos.y});
    out.push_back(std::move(r));
    i += 4;
  }
  return out;
}


}  // namespace test_support
