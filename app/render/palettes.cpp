/*
 * Produces one colour table per radar moment from the user's palette choices, in two steps.
 * resolve_moment_palettes turns the settings' names into self-contained sources without touching
 * the disk; load_configured_color_tables then parses each source from a preset, inline text or a
 * file. A source that fails costs only its own moment, which gets the default table and an error
 * text.
 */
#include "app/render/palettes.hpp"

#include "base/utf8.hpp"

#include "app/settings/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gustline {

namespace {

constexpr std::string_view kViridis = R"(; Colour-blind safe reflectivity: brightness rises with the value
Product: BR
Units: dBZ
Step: 10
Color: 10 68 1 84
Color: 18 71 45 123
Color: 26 59 82 139
Color: 34 44 114 142
Color: 42 33 145 140
Color: 50 94 201 98
Color: 58 181 222 43
Color: 66 253 231 37
Color: 75 255 255 255
)";

constexpr std::string_view kBlueOrange =
    R"(; Colour-blind safe velocity in knots: blue inbound, orange outbound
Product: BV
Units: KTS
Step: 20
Scale: 1.9426
Color: -120 8 48 107
Color: -80 33 113 181
Color: -40 107 174 214
Color: -10 200 214 224
Color: 0 150 150 150
Color: 10 254 224 182
Color: 40 241 105 19
Color: 80 166 54 3
Color: 120 127 39 4
)";

// The moment's number indexes the built-in tables directly, so their order must match that of
// dezova::kMoments.
ColorTable default_table(std::size_t moment) {
  return builtin_color_tables()[moment].table;
}

}  // namespace

// O_NONBLOCK matters for a path that names a FIFO: a plain open for reading would wait for a
// writer, before the regular-file check could refuse it.
base::Result<std::string> read_palette_file(const std::filesystem::path& path) {
  // Open first and check the open file, so the checks and the read see the same file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return base::fail(std::strerror(errno));
  // Declared only after the open has succeeded, so every later return closes a valid descriptor.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return base::fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return base::fail("not a regular file");
  // A file of exactly 1,048,576 bytes passes; one byte more is refused before anything is read.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxPaletteFileBytes)
    return base::fail("palette file is larger than 1 MiB");
  std::string text;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came; the loop simply tries again.
      if (errno == EINTR) continue;
      return base::fail(std::strerror(errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // The file may grow after the size check.
    if (text.size() > kMaxPaletteFileBytes) return base::fail("palette file is larger than 1 MiB");
  }
  if (!base::is_valid_utf8(text)) return base::fail("stream did not contain valid UTF-8");
  return text;
}

// An empty entry means the moment has no choice of its own. A source made from a web file carries
// the text, not the name, so two results compare unequal when that text changes under an unchanged
// name.
std::array<std::optional<MomentPaletteSource>, kMomentCount> resolve_moment_palettes(
    const PaletteMap& palettes, const PaletteMap& web_files) {
  std::array<std::optional<MomentPaletteSource>, kMomentCount> out;
  for (std::size_t m = 0; m < kMomentCount; ++m) {
    // By the moment's label, else by its colour table's name ("RHO" for CC).
    const dezova::MomentInfo& moment = dezova::kMoments[m];
    auto it = palettes.find(std::string(moment.label));
    if (it == palettes.end() && moment.table_slug != moment.label) it = palettes.find(std::string(moment.table_slug));
    if (it == palettes.end()) continue;
    const std::string& ref = it->second;
    // Stored files are looked up before the reference is interpreted, so one whose name equals the
    // reference wins over a preset or a path.
    if (auto w = web_files.find(ref); w != web_files.end()) {
      out[m] = MomentPaletteSource{"inline:" + w->second, true};
    } else {
      out[m] = MomentPaletteSource{ref, false};
    }
  }
  return out;
}

std::shared_ptr<const MomentColorTables> load_configured_color_tables(
    const std::array<std::optional<MomentPaletteSource>, kMomentCount>& sources) {
  auto loaded = std::make_shared<MomentColorTables>();
  MomentColorTables& out = *loaded;
  for (std::size_t m = 0; m < kMomentCount; ++m) {
    if (!sources[m]) {
      out.tables[m] = default_table(m);
      continue;
    }
    const std::string_view reference = sources[m]->reference;
    // A placeholder failure: each branch below assigns the real result.
    base::Result<ColorTable> table = base::fail("");
    if (reference.starts_with("builtin:")) {
      // Skips the eight characters of "builtin:"; the inline branch skips seven likewise.
      const auto name = reference.substr(8);
      if (name == kViridisPresetName) {
        table = parse_pal_color_table(kViridis);
      } else if (name == kBlueOrangePresetName) {
        table = parse_pal_color_table(kBlueOrange);
      } else {
        table = base::fail("unknown built-in palette " + std::string(name));
      }
    } else if (reference.starts_with("inline:")) {
      table = parse_pal_color_table(reference.substr(7));
    } else {
      auto text = read_palette_file(std::filesystem::path(std::string(reference)));
      table = text ? parse_pal_color_table(*text) : base::fail(text.error());
    }
    if (table) {
      out.tables[m] = std::move(*table);
    } else {
      // The table is always usable, so whether a choice failed shows only in errors; a moment
      // without a choice has the same default table but no error.
      out.tables[m] = default_table(m);
      out.errors[m] = table.error();
    }
  }
  return loaded;
}

std::array<std::optional<MomentPaletteSource>, kMomentCount> resolve_moment_palettes(const Settings& s) {
  return resolve_moment_palettes(s.palettes, s.web_files);
}

}  // namespace gustline
