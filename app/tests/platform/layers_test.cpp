// The folder layering of app/ as scripts/check-layers sees it: the tree as
// it stands has no cycle although a window body in app/ui takes the whole
// application record, and the checker still finds the cycle an include the
// other way (or the two includes taken out of state and headless) would make;
// the window units' own rules, and the refusal of includes between units.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/platform/process.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

// The include lines of every source and header under the project's library
// folders and the list of the record's includers, copied into `to` (all the
// checker reads), plus `extra` files; with `list_includers` the list names
// the extra files that include the record too.
void copy_layer_skeleton(const std::filesystem::path& to,
                         const std::vector<std::pair<std::string, std::string>>& extra, bool list_includers) {
  const auto root = test_support::source_dir();
  for (const char* lib : {"base", "grib", "hdf5lite", "nexrad-level3", "radar-archive", "dezova", "app"}) {
    for (auto it = std::filesystem::recursive_directory_iterator(root / lib);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      const auto& p = it->path();
      if (it->is_directory() && (p.filename() == "tests" || p.filename() == "build")) {
        it.disable_recursion_pending();
        continue;
      }
      const auto ext = p.extension();
      if (!it->is_regular_file() || (ext != ".hpp" && ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
      const auto target = to / std::filesystem::relative(p, root);
      std::filesystem::create_directories(target.parent_path());
      std::ifstream in(p);
      std::ofstream out(target);
      for (std::string line; std::getline(in, line);)
        if (line.find("#include \"") != std::string::npos) out << line << '\n';
    }
  }
  std::filesystem::create_directories(to / "scripts");
  std::ofstream list(to / "scripts" / "record-includers");
  list << std::ifstream(root / "scripts" / "record-includers").rdbuf();
  for (const auto& [rel, text] : extra) {
    std::filesystem::create_directories((to / rel).parent_path());
    std::ofstream(to / rel) << text;
    if (list_includers && text.find("#include \"app/state/app.hpp\"") != std::string::npos)
      list << rel << '\n';
  }
}

struct LayersRun {
  int exit_code = -1;
  std::string output;
};

LayersRun run_check_layers(const std::filesystem::path& root) {
  const auto script = (test_support::source_dir() / "scripts" / "check-layers").string();
  ProcessOptions options;
  options.capture_output = true;
  const auto run = run_process("python3", {script, root.string()}, options);
  if (!run) return {};
  return {run->exit_code, run->output};
}

// Files added to a copy of the tree, and what the checker must print (none: it passes).
struct LayerCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> extra;
  std::vector<std::string> named;
  bool list_includers = true;  // the list names the extra files on the record
};

void expect_layer_cases(const std::vector<LayerCase>& cases) {
  for (const auto& c : cases) {
    test_support::TempDir dir;
    copy_layer_skeleton(dir.path(), c.extra, c.list_includers);
    const auto run = run_check_layers(dir.path());
    EXPECT_EQ(run.exit_code, c.named.empty() ? 0 : 1) << c.what << "\n" << run.output;
    for (const auto& text : c.named)
      EXPECT_NE(run.output.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.output;
  }
}

TEST(FolderLayers, NoCycleWithAWindowBodyOnTheWholeRecord) {
  const auto real = run_check_layers(test_support::source_dir());
  EXPECT_EQ(real.exit_code, 0) << real.output;
  EXPECT_NE(real.output.find("no cycle"), std::string::npos) << real.output;

  const std::vector<LayerCase> cases = {
      {"a test-only window body on App&",
       {{"app/ui/probe_window.cpp", "#include \"app/state/app.hpp\"\n#include \"app/state/app_ui.hpp\"\n"}},
       {}},
      {"the record including a window body",
       {{"app/state/probe.cpp", "#include \"app/ui/placefile_manager/placefile_manager_body.hpp\"\n"}},
       // The window bodies include the actions (the catalogue's bindings and glossary),
       // which include the record: the cycle takes in all three folders.
       {"include cycle between folders: app/actions app/state app/ui",
        "  app/state -> app/ui: app/state/probe.cpp:1"}},
      {"the two includes that went: headless on ui, state on main",
       {{"app/headless/probe.cpp", "#include \"app/ui/xsection_window.hpp\"\n"},
        {"app/state/probe.cpp", "#include \"app/main/instance.hpp\"\n"}},
       {"include cycle between folders: ", "  app/headless -> app/ui: app/headless/probe.cpp:1",
        "  app/state -> app/main: app/state/probe.cpp:1"}},
  };
  expect_layer_cases(cases);
}

// Each rule of the window units, broken by one file added to the tree; the
// same includes from the files the rule allows pass.
TEST(FolderLayers, TheWindowUnitsRulesAreEnforced) {
  const std::vector<LayerCase> cases = {
      {"a body on the whole record",
       {{"app/ui/probe/probe_body.cpp",
         "#include \"app/ui/probe/probe_state.hpp\"\n#include \"app/state/app.hpp\"\n"}},
       {"app/ui/probe/probe_body.cpp:2: a window body includes app/state/app.hpp"}},
      {"a body that reads a file, fetches and starts a process",
       {{"app/ui/probe/probe_body.cpp",
         "#include <imgui.h>\n#include <fstream>\n#include \"base/http.hpp\"\n#include <spawn.h>\n"
         "#include \"app/platform/process.hpp\"\n"}},
       {"probe_body.cpp:2: a window body includes <fstream>",
        "probe_body.cpp:3: a window body includes base/http.hpp",
        "probe_body.cpp:4: a window body includes <spawn.h>",
        "probe_body.cpp:5: a window body includes app/platform/process.hpp"}},
      {"a unit's state and work on the record",
       {{"app/ui/probe/probe_state.hpp", "#include <string>\n#include \"app/state/app_ui.hpp\"\n"},
        {"app/ui/probe/probe_work.cpp", "#include \"app/state/app_map.hpp\"\n"}},
       {"app/ui/probe/probe_state.hpp:2: only a unit's _apply and _view include app/state/app_ui.hpp",
        "app/ui/probe/probe_work.cpp:1: only a unit's _apply and _view include app/state/app_map.hpp"}},
      {"the apply, the view and a work file without the record",
       {{"app/ui/probe/probe_apply.cpp", "#include \"app/state/app.hpp\"\n#include <fstream>\n"},
        {"app/ui/probe/probe_view.cpp", "#include \"app/state/app_ui.hpp\"\n"},
        {"app/ui/probe/probe_work.cpp", "#include <fstream>\n#include \"base/fs.hpp\"\n"}},
       {}},
      {"the record on a unit's state",
       {{"app/state/probe.hpp", "#include \"app/ui/probe/probe_state.hpp\"\n"},
        {"app/ui/probe/probe_state.hpp", "#include <string>\n"}},
       {"app/state/probe.hpp:1: the record includes app/ui/probe/probe_state.hpp"}},
  };
  expect_layer_cases(cases);
}

// The record's reach: a header declares App rather than including it (so a
// change of the record rebuilds only what reads it), and in a unit folder only
// the apply and the view read the whole record.
TEST(FolderLayers, OnlySourcesThatReadTheRecordIncludeIt) {
  const std::vector<LayerCase> cases = {
      {"a unit's apply header and a frame header on the record",
       {{"app/ui/probe/probe_apply.hpp", "#include \"app/ui/probe/probe_body.hpp\"\n#include \"app/state/app.hpp\"\n"},
        {"app/frame/probe_phase.hpp", "#include \"app/state/app.hpp\"\n"}},
       {"app/ui/probe/probe_apply.hpp:2: a header includes app/state/app.hpp",
        "app/frame/probe_phase.hpp:1: a header includes app/state/app.hpp"}},
      {"a unit folder's other files on the record",
       {{"app/ui/probe/probe_state.hpp", "#include <string>\n"},
        {"app/ui/probe/probe_rows.cpp", "#include \"app/ui/probe/probe_state.hpp\"\n#include \"app/state/app.hpp\"\n"},
        {"app/ui/probe/probe_work.cpp", "#include \"app/state/app.hpp\"\n"}},
       {"app/ui/probe/probe_rows.cpp:2: in a unit folder only the _apply.cpp and _view.cpp include app/state/app.hpp",
        "app/ui/probe/probe_work.cpp:1: only a unit's _apply and _view include app/state/app.hpp"}},
      {"the apply and the view sources, a grouping source and a folder that is no unit",
       {{"app/ui/probe/probe_apply.hpp", "#include \"app/ui/probe/probe_body.hpp\"\n"},
        {"app/ui/probe/probe_apply.cpp", "#include \"app/ui/probe/probe_apply.hpp\"\n#include \"app/state/app.hpp\"\n"},
        {"app/ui/probe/probe_view.cpp", "#include \"app/state/app.hpp\"\n"},
        {"app/frame/probe_phase.cpp", "#include \"app/state/app.hpp\"\n"},
        {"app/ui/probe_list/probe_list.cpp", "#include \"app/state/app.hpp\"\n"}},
       {}},
  };
  expect_layer_cases(cases);
}

// Only the sources in scripts/record-includers include the record, and each
// of them does: a new includer is refused, and one that took the parts it
// reads must leave the list, so the count only falls.
TEST(FolderLayers, OnlyTheListedSourcesIncludeTheRecord) {
  const std::vector<LayerCase> cases = {
      {"a new source on the record",
       {{"app/frame/probe_phase.cpp", "#include \"app/state/app.hpp\"\n"}},
       {"app/frame/probe_phase.cpp: includes app/state/app.hpp; take the parts of the record it reads"},
       false},
      {"a listed source that took the parts it reads",
       {{"app/frame/frame.cpp", "#include \"app/frame/frame.hpp\"\n#include \"app/state/app_ui.hpp\"\n"}},
       {"scripts/record-includers: app/frame/frame.cpp no longer includes app/state/app.hpp; drop it from "
        "the list"},
       false},
      {"the new source listed",
       {{"app/frame/probe_phase.cpp", "#include \"app/state/app.hpp\"\n"}},
       {},
       true},
  };
  expect_layer_cases(cases);
}

// Where a unit lives: its body and apply in its folder under app/ui, the
// folder named as its files are.
TEST(FolderLayers, AUnitsFilesLiveInAFolderOfItsName) {
  const std::vector<LayerCase> cases = {
      {"a body in the frame and an apply beside the unit folders",
       {{"app/frame/probe_body.cpp", "#include <string>\n"}, {"app/ui/probe_apply.cpp", "#include <string>\n"}},
       {"app/frame/probe_body.cpp: a window's body outside a unit folder app/ui/<unit>/",
        "app/ui/probe_apply.cpp: a window's apply outside a unit folder app/ui/<unit>/"}},
      {"a folder whose unit files carry another unit's name",
       {{"app/ui/probes/probe_state.hpp", "#include <string>\n"},
        {"app/ui/probes/probe_body.cpp", "#include \"app/ui/probes/probe_state.hpp\"\n"}},
       {"app/ui/probes/: a unit folder whose unit files are named for another (probe_body.cpp)"}},
      {"a unit folder of its own name with parts of other names beside",
       {{"app/ui/probe/probe_state.hpp", "#include <string>\n"},
        {"app/ui/probe/probe_rows.cpp", "#include \"app/ui/probe/probe_state.hpp\"\n"},
        {"app/ui/probe/probe_card_view.cpp", "#include \"app/ui/probe/probe_state.hpp\"\n"}},
       {}},
  };
  expect_layer_cases(cases);
}

// An include from one unit's folder into another's is refused and printed
// under its pair of folders with the count; an include of a shared folder
// (the widgets, the catalogue) or of the unit's own folder is not among
// them, and a shared folder that holds a unit file is refused too.
TEST(FolderLayers, IncludesFromOneUnitsFolderIntoAnothersAreRefused) {
  const auto real = run_check_layers(test_support::source_dir());
  EXPECT_EQ(real.exit_code, 0) << real.output;
  EXPECT_NE(real.output.find("no includes from one unit's folder of app/ui into another's"), std::string::npos)
      << real.output;

  const std::vector<LayerCase> cases = {
      {"a unit's view on another unit's state, a widget on a unit's state",
       {{"app/ui/probe/probe_state.hpp", "#include <string>\n"},
        {"app/ui/probe/probe_view.cpp",
         "#include \"app/ui/probe/probe_state.hpp\"\n#include \"app/ui/tour/tour_state.hpp\"\n"},
        {"app/ui/widgets/probe_row.hpp", "#include \"app/ui/tour/tour_view.hpp\"\n"}},
       {"includes from one unit's folder of app/ui into another's (2 pairs of folders):",
        "  app/ui/probe -> app/ui/tour (1): app/ui/probe/probe_view.cpp:2",
        "  app/ui/widgets -> app/ui/tour (1): app/ui/widgets/probe_row.hpp:1"}},
      {"a unit on the shared folders and its own",
       {{"app/ui/probe/probe_state.hpp", "#include \"app/ui/widgets/tool_headers.hpp\"\n"},
        {"app/ui/probe/probe_view.cpp",
         "#include \"app/ui/probe/probe_state.hpp\"\n#include \"app/ui/catalogue/command_registry.hpp\"\n"},
        {"app/ui/widgets/probe_row.hpp", "#include \"app/ui/catalogue/search_match.hpp\"\n"}},
       {}},
      {"a unit's state in a shared folder",
       {{"app/ui/catalogue/catalogue_state.hpp", "#include <string>\n"}},
       {"app/ui/catalogue/: a shared folder holds a unit file (catalogue_state.hpp)"}},
  };
  expect_layer_cases(cases);
}

// A header of app/ui includes at most five headers of other units' folders
// (the shared folders not counted), none allowed more, the unit list's own
// neither: only the sources of the list's folder name every unit, and no unit
// reaches the others through it.
TEST(FolderLayers, AHeaderOfTheWindowsIncludesAtMostFiveUnitsHeaders) {
  const std::string five =
      "#include \"app/ui/tour/tour_state.hpp\"\n#include \"app/ui/help/help_state.hpp\"\n"
      "#include \"app/ui/about/about_state.hpp\"\n#include \"app/ui/notices/notices_state.hpp\"\n"
      "#include \"app/ui/panel/panel_state.hpp\"\n";
  const std::string shared =
      "#include \"app/ui/widgets/drawer.hpp\"\n#include \"app/ui/widgets/popover.hpp\"\n"
      "#include \"app/ui/catalogue/command_registry.hpp\"\n#include \"app/ui/tour/tour_state.hpp\"\n";
  const std::vector<LayerCase> cases = {
      {"a header on six units' headers",
       {{"app/ui/probe_hub.hpp", five + "#include \"app/ui/sensors/sensors_view.hpp\"\n"}},
       {"app/ui/probe_hub.hpp: includes 6 headers of other unit folders of app/ui (at most 5)"}},
      {"a header on five units' headers, the shared ones and one of them twice",
       {{"app/ui/probe_hub.hpp", five + shared}},
       {}},
      {"the record of the windows' state on six units' headers",
       {{"app/ui/ui_state.hpp", five + "#include \"app/ui/sensors/sensors_view.hpp\"\n"}},
       {"app/ui/ui_state.hpp: includes 6 headers of other unit folders of app/ui (at most 5)"}},
      {"a header of the unit list's folder on six units' headers",
       {{"app/ui/units/probe_rows.hpp", five + "#include \"app/ui/sensors/sensors_view.hpp\"\n"}},
       {"app/ui/units/probe_rows.hpp: includes 6 headers of other unit folders of app/ui (at most 5)"}},
      {"a source of the unit list's folder on six units' headers",
       {{"app/ui/units/probe_holds.cpp", five + "#include \"app/ui/sensors/sensors_view.hpp\"\n"}},
       {}},
      {"a unit and a shared folder reaching every unit through the list",
       {{"app/ui/tour/tour_probe.cpp", "#include \"app/ui/units/unit_rows.hpp\"\n"},
        {"app/ui/widgets/probe.hpp", "\n#include \"app/ui/units/window_units.hpp\"\n"}},
       {"app/ui/tour/tour_probe.cpp:1: app/ui/tour includes app/ui/units/unit_rows.hpp, the unit list",
        "app/ui/widgets/probe.hpp:2: app/ui/widgets includes app/ui/units/window_units.hpp, the unit list"}},
      {"a unit file in the list's folder",
       {{"app/ui/units/probe_state.hpp", ""}},
       {"app/ui/units/: the unit list's folder holds a unit file (probe_state.hpp)"}},
  };
  expect_layer_cases(cases);
}

}  // namespace
}  // namespace gustline
