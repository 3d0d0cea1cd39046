#pragma once
// The command-line vocabulary's readers. Options are whole arguments matched
// exactly; only the first occurrence counts; every scan covers the whole list,
// the program path included. No parser trims spaces.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/render/storm_motion.hpp"
#include "base/number_text.hpp"
#include "base/result.hpp"

namespace gustline {

using ArgList = std::vector<std::string>;

ArgList collect_args(int argc, char** argv);

bool has_option(const ArgList& args, std::string_view option);
std::optional<std::size_t> find_option(const ArgList& args, std::string_view option);

// The argument at `index`, or none when it is past the end or is an option
// (two or more bytes beginning with "--").
std::optional<std::string_view> arg_unless_option(const ArgList& args, std::size_t index);

// The arguments from `start` on, up to (not including) the first option.
std::vector<std::string_view> args_until_option(const ArgList& args, std::size_t start);

// The argument right after the first occurrence of `option`; none when the
// option is absent or its first occurrence is the last argument.
std::optional<std::string_view> value_after_option(const ArgList& args, std::string_view option);

// The argument at index + k read with parse_f64, or `fallback`.
double number_after_option(const ArgList& args, std::size_t index, std::size_t k, double fallback);

// The shared number readers (base/number_text.hpp): unsigned decimal with an
// optional "+", and decimal or exponent floats with inf/infinity/nan.
using base::parse_f32;
using base::parse_f64;
using base::parse_u32;
using base::parse_u64;
using base::parse_u8;
bool is_u8_text(std::string_view text);

// "A,B" split at the first comma, both sides parse_f64.
std::optional<std::pair<double, double>> parse_number_pair(std::string_view text);

// "DIR/SPEED" (degrees clockwise from north, knots) as east and north
// components in metres per second.
std::optional<StormMotion> parse_storm_motion(std::string_view text);

// Moves `from` over `to`, replacing the target.
base::Status rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace gustline
