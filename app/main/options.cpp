/*
 * Scans the argument list by exact match and turns single arguments into numbers, pairs and storm
 * motions. The scanners rest on find_option and is_option_text, and the readers on the parse
 * functions of base/number_text.hpp. Absent or unreadable input comes back as an empty optional or
 * as the caller's fallback, while the file move reports a failure with its text.
 */
#include "app/main/options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/core.h>

#include "base/number_text.hpp"
#include "base/numeric.hpp"

namespace gustline {
namespace {

// A bare "--" counts as an option; "-97.5" does not, so negative coordinates pass through
// arg_unless_option and args_until_option as values.
bool is_option_text(std::string_view a) {
  return a.size() >= 2 && a.starts_with("--");
}

}  // namespace

ArgList collect_args(int argc, char** argv) {
  ArgList args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

bool has_option(const ArgList& args, std::string_view option) {
  return find_option(args, option).has_value();
}

std::optional<std::size_t> find_option(const ArgList& args, std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i] == option) return i;
  return std::nullopt;
}

std::optional<std::string_view> arg_unless_option(const ArgList& args, std::size_t index) {
  if (index >= args.size() || is_option_text(args[index])) return std::nullopt;
  return args[index];
}

std::vector<std::string_view> args_until_option(const ArgList& args, std::size_t start) {
  std::vector<std::string_view> out;
  for (std::size_t i = start; i < args.size() && !is_option_text(args[i]); ++i) out.emplace_back(args[i]);
  return out;
}

std::optional<std::string_view> value_after_option(const ArgList& args, std::string_view option) {
  const auto at = find_option(args, option);
  // The value is handed back even when it begins with "--"; telling an option from a value is left
  // to the caller.
  if (!at || *at + 1 >= args.size()) return std::nullopt;
  return args[*at + 1];
}

double number_after_option(const ArgList& args, std::size_t index, std::size_t k, double fallback) {
  if (index + k >= args.size()) return fallback;
  return parse_f64(args[index + k]).value_or(fallback);
}

bool is_u8_text(std::string_view text) {
  return parse_u8(text).has_value();
}

std::optional<std::pair<double, double>> parse_number_pair(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto a = parse_f64(text.substr(0, comma));
  const auto b = parse_f64(text.substr(comma + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

std::optional<StormMotion> parse_storm_motion(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto dir = parse_f32(text.substr(0, slash));
  const auto speed = parse_f32(text.substr(slash + 1));
  if (!dir || !speed) return std::nullopt;
  const float ms = *speed / base::kKnotsPerMetrePerSecondF;
  const float rad = *dir * static_cast<float>(base::kRadPerDeg);
  // The angle runs clockwise from north, so the sine gives east and the cosine north, the reverse
  // of the usual x and y pairing. "90/19.44" becomes about 10 m/s east and nearly 0 north.
  return StormMotion{ms * std::sin(rad), ms * std::cos(rad)};
}

base::Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return base::fail(
        fmt::format("cannot move {} to {}: {}", from.string(), to.string(), std::strerror(errno)));
  return {};
}

}  // namespace gustline
