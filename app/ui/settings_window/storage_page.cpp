/*
 * Draws the Storage page from the last measurement and holds the two functions that do its
 * arithmetic and its deletion. The page itself touches no disk: "Open" and "Clear" are written to
 * the outcome as requests, and "Refresh" drops the results so that they are measured again. The
 * two limits are edited directly in the settings passed in. clear_cache_folder checks where a
 * folder really lies before it removes anything.
 */
#include "app/ui/settings_window/storage_page.hpp"

#include <imgui.h>

#include <array>
#include <cstdio>
#include <system_error>

#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

void storage_dim_text(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
  note_last_item(text);
}

void storage_hint(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // A wrap position of 0 wraps the text at the right edge of the window's content.
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Edits one limit in megabytes, from 0 to 64000, where 0 stands for the default and is marked so
// beside the field.
void show_cache_limit_row(const char* caption, std::uint32_t& value, const char* tooltip) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(caption);
  ImGui::SameLine();
  const std::uint32_t lo = 0, hi = 64000;
  // The field works on a copy, so a stored value above 64000 is shown as 64000 but stays as it is
  // until the user edits it.
  std::uint32_t v = std::min(value, hi);
  ImGui::SetNextItemWidth(120);
  // ImGui hides what follows "##", so the caption serves as the field's id without being drawn
  // twice.
  const std::string id = std::string("##") + caption;
  if (ui_drag_scalar(id.c_str(), ImGuiDataType_U32, &v, 50.0f, &lo, &hi, "%u MB", ImGuiSliderFlags_AlwaysClamp))
    value = std::min(v, hi);
  // Asks about the last item drawn, so it must stay ahead of the "default" text.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  if (value == 0) {
    ImGui::SameLine();
    storage_dim_text("default");
  }
}

}  // namespace

std::string cache_size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr std::array<const char*, 3> units = {"KB", "MB", "GB"};
  double v = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit: 1536 bytes give "1.5 KB", while 2 TB give "2048.0 GB".
  while (v >= 1024.0 && unit + 1 < units.size()) {
    v /= 1024.0;
    ++unit;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, units[unit]);
  return buf;
}

std::uint64_t cache_total_bytes(std::span<const CacheUsageRow> rows) {
  std::uint64_t total = 0;
  for (const auto& r : rows) total += r.size_bytes;
  return total;
}

base::Status clear_cache_folder(const std::filesystem::path& cache_root, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // canonical needs an existing path, so a missing cache root ends here with an error.
  const fs::path root = fs::canonical(cache_root, ec);
  if (ec) return base::fail("the cache folder cannot be read: " + ec.message());
  // symlink_status looks at the entry itself without following it, which is how a link is told
  // from a folder.
  if (fs::is_symlink(fs::symlink_status(folder, ec))) return base::fail("it is a link, not a cache folder");
  // Links above the folder are resolved before it is compared with the root.
  const fs::path parent = fs::weakly_canonical(folder.parent_path(), ec);
  if (ec) return base::fail(ec.message());
  // The last name is joined on unresolved, so the target is the entry itself and not whatever it
  // might point to.
  const fs::path target = parent / folder.filename();
  // Compares whole path components, not characters. With the root /c/tiles, /c/tiles2/x differs at
  // the second name and is refused, though the text begins alike; /c/tiles itself runs out
  // together with the root and is refused too; /c/tiles/x passes. An empty last name, as a
  // trailing slash gives, and "." or ".." are refused because they name no entry of their own.
  const auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (r != root.end() || t == target.end() || folder.filename().empty() || folder.filename() == "." ||
      folder.filename() == "..")
    return base::fail("not inside the cache folder");
  // A folder that is already gone counts as cleared.
  if (!fs::exists(fs::symlink_status(target, ec))) return {};
  // remove_all takes links as links: what they point to stays.
  fs::remove_all(target, ec);
  if (ec) return base::fail(ec.message());
  return {};
}

void show_storage_page(SettingsWindowState& state, Settings& s, SettingsWindowOutcome& out) {
  if (!state.cache_results) {
    ui_spinner();
    ImGui::SameLine();
    storage_dim_text("Measuring\u2026");
    // The result is taken in by a frame, so another one is requested even if the user does
    // nothing.
    request_ui_frame_within(0.1);
    return;
  }
  // Acted on after the loop: `rows` refers into the results, and resetting them at the button
  // would leave it dangling while rows are still drawn.
  bool refresh = false;
  const auto& rows = *state.cache_results;
  const std::string total = cache_size_text(cache_total_bytes(rows)) + " in caches";
  ImGui::TextUnformatted(total.c_str());
  note_last_item(total);
  ImGui::SameLine(std::max(ImGui::GetContentRegionMax().x - ImGui::CalcTextSize("Refresh").x - 16,
                           ImGui::GetCursorPosX()));
  if (ui_button("Refresh")) refresh = true;
  storage_hint("Everything here is re-downloadable. Clearing costs the next fetch, nothing else.");
  ImGui::Separator();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // Rows repeat the captions "Open" and "Clear"; the index keeps their ImGui ids apart.
    ImGui::PushID(static_cast<int>(i));
    ImGui::AlignTextToFramePadding();
    ui_label(row.label);
    const std::string size =
        row.limit_bytes ? cache_size_text(row.size_bytes) + " of " + cache_size_text(*row.limit_bytes)
                        : cache_size_text(row.size_bytes);
    // The size and the buttons stand at the right edge; below the label
    // where a long one leaves them no room beside it.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Rows without a limit get no buttons, so they reserve no width for them.
    const float buttons = row.limit_bytes ? 2 * spacing + ui_button_width("Open") + ui_button_width("Clear") : 0;
    const float tail = ui_text_width(size) + buttons;
    // Must be read while the label is still the last item drawn.
    const float label_end = ImGui::GetItemRectMax().x;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // With spacing 8, a tail of 200 and the right edge at 600, a label ending at 390 leaves room
    // (598) and the size starts at 400; one ending at 395 would need 603, so the size goes on the
    // next line.
    if (label_end + spacing + tail <= right) {
      ImGui::SameLine();
    } else {
      ImGui::AlignTextToFramePadding();
    }
    // In a window narrower than the tail, the size starts at the cursor instead of left of it.
    ImGui::SetCursorScreenPos({std::max(right - tail, ImGui::GetCursorScreenPos().x), ImGui::GetCursorScreenPos().y});
    ImGui::TextUnformatted(size.c_str());
    note_last_item(std::string(row.label) + " size");
    if (row.limit_bytes) {
      ImGui::SameLine();
      if (ImGui::Button("Open")) out.open_folder = row.folder;
      note_last_item("Open " + std::string(row.label));
      ImGui::SameLine();
      if (ImGui::Button("Clear")) {
        // The results stay in place here, because start_cache_clear looks the row up by this index
        // and then drops them itself.
        out.clear_cache = i;
        refresh = true;
      }
      note_last_item("Clear " + std::string(row.label));
    }
    ImGui::PopID();
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Limits");
  show_cache_limit_row("Radar volumes", s.volume_cache_mb,
                       "0 uses the platform default: 2 GB on the desktop, 300 MB on Android.");
  show_cache_limit_row("Map tiles (each cache)", s.tile_disk_cache_mb,
                       "Applies to the raster and vector tile caches separately. 0 = platform default.");
  storage_hint("New limits apply at the next start.");
  // A clear drops the list in the frame, which reads the row's folder first.
  if (refresh && !out.clear_cache) state.cache_results.reset();
}

}  // namespace gustline
