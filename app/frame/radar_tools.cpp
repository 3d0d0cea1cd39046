#include "app/frame/radar_tools.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

#include <bit>
#include <cmath>

#include "app/alerts/scan_detections.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/xsection_image.hpp"
#include "app/state/app.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/platform/folders.hpp"
#include "app/state/picked_file.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/windows/layer_window.hpp"
#include "app/ui/windows/palette_editor.hpp"
#include "app/ui/windows/radar_tools.hpp"
#include "app/ui/windows/wind_profile.hpp"
#include "base/log.hpp"
#include "app/ui/xsection_window.hpp"
#include "dezova/analysis/volume_products.hpp"

namespace gustline {
namespace {

bool& radar_tools_flag(App& app, WindowKind w) {
  return app.ui->tool_windows[static_cast<std::size_t>(w)];
}

std::vector<dezova::SweepImage> radar_tools_sweeps(const radar_archive::RadarScan& scan, std::uint8_t moment) {
  return build_tilt_images(scan, static_cast<dezova::Moment>(moment), 0, tilt_count(scan));
}

ToolPicture radar_tools_picture(const SharedUiTexture& t) {
  return t ? ToolPicture{t->toolkit_id(), float(t->width), float(t->height)} : ToolPicture{};
}

void paint_volume3d(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* paint = static_cast<Volume3dPaint*>(cmd->UserCallbackData);
  const ImDrawData* data = ImGui::GetDrawData();
  if (!paint || !data || !(paint->rect.width() >= 1 && paint->rect.height() >= 1)) return;
  if (!paint->gpu) paint->gpu = create_raymarch_resources();
  const ImVec2 scale = data->FramebufferScale;
  const float left = (paint->rect.min_x - data->DisplayPos.x) * scale.x;
  const float bottom = (data->DisplaySize.y - (paint->rect.max_y - data->DisplayPos.y)) * scale.y;
  prepare_raymarch(*paint->gpu, paint->upload ? &*paint->upload : nullptr, paint->uniforms);
  paint->upload.reset();
  glViewport(static_cast<GLint>(left), static_cast<GLint>(bottom),
             static_cast<GLsizei>(paint->rect.width() * scale.x),
             static_cast<GLsizei>(paint->rect.height() * scale.y));
  // The toolkit's scissor is that of its previous command: the view paints its own rectangle.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  paint_raymarch(*paint->gpu);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glActiveTexture(GL_TEXTURE0);
}

OffFrameRunner radar_tools_runner(const App& app) {
  return {app.runtime.get(), app.repaint};
}

// The section's answer once it is there: a section replaces the last one,
// none (nothing to cut) leaves it.
void take_cross_section(App& app) {
  const auto answer = app.section_job.take();
  if (!answer || !*answer) return;
  app.section_texture = app.ui_textures.load("xsection", (*answer)->image);
  app.section_grid = (*answer)->grid;
}

void take_cappi_slice(App& app) {
  const auto answer = app.cappi_job.take();
  if (answer && *answer) app.cappi_texture = app.ui_textures.load("cappi", **answer);
}

}  // namespace

void show_cross_section_tool(App& app, std::size_t index) {
  if (app.section_points.size() < 2 || index >= app.panes.size()) return;
  const Pane& pane = app.panes[index];
  if (!pane.scan || !pane.scan->scan) return;
  const std::uint8_t moment = app.section_moment < kMomentCount ? app.section_moment : 0;
  const LonLat a = app.section_points[0], b = app.section_points[1];
  app.section_volume = pane.scan->scan;
  app.section_job.start(
      radar_tools_runner(app),
      [scan = pane.scan->scan, moment, a, b,
       stops = app.color_tables.tables[moment].stops]() -> std::shared_ptr<const SectionPicture> {
        const auto sweeps = radar_tools_sweeps(*scan, moment);
        if (sweeps.empty()) return nullptr;
        auto grid = dezova::build_cross_section(sweeps, a[0], a[1], b[0], b[1]);
        if (!grid) return nullptr;
        auto out = std::make_shared<SectionPicture>();
        out->image = render_xsection_image(*grid, stops);
        out->grid = std::make_shared<const dezova::CrossSection>(std::move(*grid));
        return out;
      },
      nullptr);
  take_cross_section(app);
}

void update_cappi_slice(App& app) {
  const Pane& pane = active_pane(app);
  if (!pane.scan || !pane.scan->scan) {
    app.cappi_texture.reset();
    app.cappi_key.reset();
    app.cappi_job.drop();
    return;
  }
  take_cappi_slice(app);
  CappiKey key{pane.scan->scan, pane.scan->site, std::bit_cast<std::uint32_t>(app.cappi_height)};
  if (app.cappi_key && app.cappi_key->same_as(key)) return;
  // Tried once per key: a height no beam reaches waits for another height or volume.
  app.cappi_key = key;
  app.cappi_job.start(
      radar_tools_runner(app),
      [scan = pane.scan->scan, height = app.cappi_height,
       stops = app.color_tables.tables[0].stops]() -> std::shared_ptr<const RgbaImage> {
        const auto sweeps = radar_tools_sweeps(*scan, 0);
        if (sweeps.empty()) return nullptr;
        const auto grid = dezova::build_cappi_grid(sweeps, height);
        if (!grid) return nullptr;
        return std::make_shared<const RgbaImage>(
            render_xsection_image(grid->cells, grid->size, grid->size, stops));
      },
      nullptr);
  take_cappi_slice(app);
}

void take_volume3d_upload(App& app, const PaneRect& view) {
  if (!(view.width() >= 1 && view.height() >= 1) || !app.volume3d_upload) return;
  if (!app.volume3d_paint) app.volume3d_paint = std::make_shared<Volume3dPaint>();
  app.volume3d_range = std::array<float, 2>{app.volume3d_upload->value_min, app.volume3d_upload->value_max};
  app.volume3d_paint->upload = std::move(app.volume3d_upload->upload);
  app.volume3d_upload.reset();
}

void radar_tool_windows_phase(App& app) {
  // The wind profile, tied to the Hodo overlay switch: closing it turns the overlay off.
  if (bool& hodo = overlay_on(app.overlays, OverlayKind::Hodo)) {
    WindProfileWindowView view;
    view.site = app.feeds.wind_profile_site;
    if (!app.feeds.wind_profiles.empty()) view.newest = app.feeds.wind_profiles.back().levels;
    for (const auto& sample : app.feeds.wind_profiles) view.columns.push_back({sample.at, sample.levels});
    view.answered = app.feeds.wind_profile_answered;
    view.error = app.feeds.wind_profile_error;
    show_vad_profile_window(app.ui->drawer, hodo, view);
  }

  // The cross-section, while one was built. It follows the pane's volume: a
  // new volume, or more of the live one, builds it again.
  take_cross_section(app);
  if (app.section_points.size() == 2 && app.active_pane < app.panes.size()) {
    const Pane& pane = app.panes[app.active_pane];
    if (pane.scan && pane.scan->scan && app.section_volume.lock() != pane.scan->scan)
      show_cross_section_tool(app, app.active_pane);
  }
  if (app.section_grid && app.section_texture) {
    CrossSectionWindowView view;
    view.header = xsection_header_text(app.section_grid->length_km, app.section_grid->top_km);
    view.picture = radar_tools_picture(app.section_texture);
    view.moment = app.section_moment;
    view.axes = xsection_axes(app.section_grid->length_km, app.section_grid->top_km,
                              xsection_height_unit(app.settings.velocity_unit));
    bool open = true;
    const auto out = show_cross_section_window(app.ui->drawer, open, view);
    if (!open) {
      app.section_grid.reset();
      app.section_texture.reset();
      app.section_points.clear();
      app.section_volume.reset();
      app.section_job.drop();
    } else if (out && out->moment) {
      app.section_moment = *out->moment;
      show_cross_section_tool(app, app.active_pane);
    }
  }

  if (bool& open = radar_tools_flag(app, WindowKind::Volume3d)) {
    if (!app.volume3d_paint) app.volume3d_paint = std::make_shared<Volume3dPaint>();
    Volume3dPaint& paint = *app.volume3d_paint;
    Volume3dWindowView view;
    view.camera = app.volume3d_camera;
    if (app.volume3d_range) view.value_range = *app.volume3d_range;
    if (app.volume3d_upload) view.value_range = {app.volume3d_upload->value_min, app.volume3d_upload->value_max};
    view.has_volume = app.volume3d_range || app.volume3d_upload;
    const auto out = show_cross_section_3d_window(app.ui->drawer, open, view, paint_volume3d, &paint);
    if (out) {
      app.volume3d_camera = out->camera;
      if (out->view) {
        take_volume3d_upload(app, *out->view);
        paint.rect = *out->view;
        const auto range = app.volume3d_range.value_or(std::array<float, 2>{-30.0f, 80.0f});
        const float aspect = out->view->width() / std::max(out->view->height(), 1.0f);
        paint.uniforms = volume3d_camera_uniforms(
            app.volume3d_camera, aspect, volume3d_lowest_code(app.volume3d_camera.threshold, range[0], range[1]));
      }
    }
  }

  // One drawer entry in two forms: the notice while there is no picture.
  if (bool& open = radar_tools_flag(app, WindowKind::Cappi)) {
    update_cappi_slice(app);
    if (!app.cappi_texture) {
      open_cappi_slice_window(app.ui->drawer, open);
    } else {
      CappiWindowView view;
      view.height_km = app.cappi_height;
      view.picture = radar_tools_picture(app.cappi_texture);
      const auto out = show_cappi_slice_window(app.ui->drawer, open, view);
      if (out && out->height_km && std::isfinite(*out->height_km))
        app.cappi_height = std::clamp(*out->height_km, 0.5f, 15.0f);
    }
  }

  // The Layer Manager: an edit goes into the settings and redraws the overlays.
  if (bool& open = radar_tools_flag(app, WindowKind::LayerManager)) {
    const auto out = show_layer_window(app.ui->drawer, open, layer_window_model(app.settings, app.panes));
    if (out && out->changed) {
      apply_layer_window_model(app.settings, out->model);
      ++app.overlay_generation;
    }
  }
}

void palette_editor_step(App& app) {
  PaletteEditorState& editor = app.palette_editor;
  editor.moment = static_cast<std::uint8_t>(editor.moment % kMomentCount);
  const std::uint8_t m = editor.moment;
  if (editor.loaded != m) {
    editor.table = app.color_tables.tables[m];
    editor.loaded = m;
  }
  if (auto text = std::exchange(app.picked_palette_text, std::nullopt)) {
    if (auto parsed = parse_pal_color_table(*text)) {
      editor.table = std::move(*parsed);
      editor.loaded = m;
    } else {
      base::log_warn("gustline::ui::palette_editor", "could not parse the picked palette: {}", parsed.error());
    }
  }
}

void palette_editor_phase(App& app) {
  bool& open = radar_tools_flag(app, WindowKind::Palettes);
  if (!open) return;
  palette_editor_step(app);
  if (const auto out = show_palette_editor_window(app.ui->drawer, open, app.palette_editor))
    apply_palette_editor_outcome(app, *out, colortables_dir());
}

void apply_palette_editor_outcome(App& app, const PaletteEditorOutcome& out,
                                  const std::optional<std::filesystem::path>& folder) {
  PaletteEditorState& editor = app.palette_editor;
  if (!editor.table) return;
  if (out.save) {
    if (auto saved = save_palette_table(app.settings, editor.moment, *editor.table, folder); !saved) {
      base::log_warn("gustline::ui::palette_editor", "palette save failed: {}", saved.error());
      push_status_toast(app, "Palette not saved: " + saved.error(), ToastKind::Error);
    } else {
      // Installed at the next settings check, also when the entry named this file already.
      app.installed_palettes.erase(std::string(kPaletteMoments[editor.moment].key));
    }
  }
  if (out.import) request_file_pick(app, PickKind::Palette, std::string(kPaletteEditorContext));
  if (out.export_file)
    save_text_via_dialog(app, "palette.pal", "pal", write_pal_color_table(*editor.table), "palette export failed: ");
}

}  // namespace gustline
