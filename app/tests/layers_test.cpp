// The folder layering of app/ as scripts/check-layers sees it: the tree as
// it stands has no cycle although a window body in app/ui takes the whole
// application record, and the checker still finds the cycle an include the
// other way (or the two includes taken out of state and headless) would make.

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
// folders, copied into `to` (all the checker reads), plus `extra` files.
void copy_layer_skeleton(const std::filesystem::path& to,
                         const std::vector<std::pair<std::string, std::string>>& extra) {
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
  for (const auto& [rel, text] : extra) {
    std::filesystem::create_directories((to / rel).parent_path());
    std::ofstream(to / rel) << text;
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

TEST(FolderLayers, NoCycleWithAWindowBodyOnTheWholeRecord) {
  const auto real = run_check_layers(test_support::source_dir());
  EXPECT_EQ(real.exit_code, 0) << real.output;
  EXPECT_NE(real.output.find("no cycle"), std::string::npos) << real.output;

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> extra;
    std::vector<std::string> named;  // what the checker must print; none: it passes
  };
  const std::vector<Case> cases = {
      {"a test-only window body on App&",
       {{"app/ui/probe_window.cpp", "#include \"app/state/app.hpp\"\n#include \"app/state/app_ui.hpp\"\n"}},
       {}},
      {"the record including a window body",
       {{"app/state/probe.cpp", "#include \"app/ui/placefile_manager.hpp\"\n"}},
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
  for (const auto& c : cases) {
    test_support::TempDir dir;
    copy_layer_skeleton(dir.path(), c.extra);
    const auto run = run_check_layers(dir.path());
    EXPECT_EQ(run.exit_code, c.named.empty() ? 0 : 1) << c.what << "\n" << run.output;
    for (const auto& text : c.named)
      EXPECT_NE(run.output.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.output;
  }
}

}  // namespace
}  // namespace gustline
