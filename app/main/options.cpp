#include "app/main/options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/core.h>

namespace gustline {
namespace {

bool is_option_text(std::string_view a) {
  return a.size() >= 2 && a.starts_with("--");
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Checks the float grammar and returns the text without its sign, or none.
// Kept separate from strtod, which would also take hex, "nan(...)", leading
// blanks and a locale's decimal point.
std::optional<std::string_view> float_body(std::string_view text, bool& negative) {
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (ascii_iequals(text, "inf") || ascii_iequals(text, "infinity") || ascii_iequals(text, "nan"))
    return text;
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return text;
}

template <class F, class Conv>
std::optional<F> parse_float(std::string_view text, Conv conv) {
  bool negative = false;
  const auto body = float_body(text, negative);
  if (!body) return std::nullopt;
  F v;
  if (ascii_iequals(*body, "nan")) {
    v = std::numeric_limits<F>::quiet_NaN();
  } else if (body->front() == 'i' || body->front() == 'I') {
    v = std::numeric_limits<F>::infinity();
  } else {
    // The grammar is checked, so strtod/strtof read all of it; their rounding is
    // the correct one, and overflow gives infinity, underflow zero.
    const std::string s(*body);
    v = conv(s.c_str());
  }
  return negative ? -v : v;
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
  if (!at || *at + 1 >= args.size()) return std::nullopt;
  return args[*at + 1];
}

double number_after_option(const ArgList& args, std::size_t index, std::size_t k, double fallback) {
  if (index + k >= args.size()) return fallback;
  return parse_f64(args[index + k]).value_or(fallback);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  const auto v = parse_u64(text);
  if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint8_t> parse_u8(std::string_view text) {
  const auto v = parse_u64(text);
  if (!v || *v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

bool is_u8_text(std::string_view text) {
  return parse_u8(text).has_value();
}

std::optional<double> parse_f64(std::string_view text) {
  return parse_float<double>(text, [](const char* s) { return std::strtod(s, nullptr); });
}

std::optional<float> parse_f32(std::string_view text) {
  return parse_float<float>(text, [](const char* s) { return std::strtof(s, nullptr); });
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
  const float ms = *speed / 1.943844f;
  const float rad = *dir * 0.017453292f;
  return StormMotion{ms * std::sin(rad), ms * std::cos(rad)};
}

base::Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return base::fail(
        fmt::format("cannot move {} to {}: {}", from.string(), to.string(), std::strerror(errno)));
  return {};
}

}  // namespace gustline
