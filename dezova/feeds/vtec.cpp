/*
 * Finds the event identity in a warning product by trying its lines in order and returning the
 * first that reads as an operational code. A line is trimmed, freed of its slashes and split at
 * dots, and a field that does not fit rejects that line only.
 */
#include "dezova/feeds/vtec.hpp"

#include <vector>

#include "base/number_text.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {

namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\f\v";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The line /O.NEW.KOUN.TO.W.0045.240520T2100Z-240520T2145Z/ has seven fields: the sixth gives
// event 45 and the first two digits of the last give 2024.
std::optional<VtecCode> read_line(std::string_view line) {
  line = trim(line);
  if (!line.starts_with('/')) return std::nullopt;
  line.remove_prefix(1);
  if (line.ends_with('/')) line.remove_suffix(1);
  const auto f = split_at(line, '.');
  if (f.size() < 7 || f[0] != "O") return std::nullopt;
  const auto number = base::parse_u64(f[5]);
  // Larger numbers would be cut by the 16-bit cast below.
  if (!number || *number > 65535) return std::nullopt;
  std::optional<std::string_view> piece;
  for (const auto p : split_at(f[6], '-')) {
    // Zeros stand for a time that is not set, so the end time is tried next.
    if (p.starts_with("000000")) continue;
    piece = p;
    break;
  }
  if (!piece || piece->size() < 2) return std::nullopt;
  const auto yy = base::parse_u64(piece->substr(0, 2));
  // Refuses a sign, since "+4" is no two-digit year.
  if (!yy || (*piece)[0] == '+') return std::nullopt;
  return VtecCode{std::string(f[2]),
                  std::string(f[3]),
                  std::string(f[4]),
                  static_cast<std::uint16_t>(*number),
                  static_cast<std::uint16_t>(2000 + *yy),
                  vtec_action_code(f[1])};
}

}  // namespace

VtecAction vtec_action_code(std::string_view a) {
  if (a == "NEW") return VtecAction::New;
  if (a == "CON") return VtecAction::Continued;
  if (a == "EXT" || a == "EXA" || a == "EXB") return VtecAction::Extended;
  if (a == "CAN" || a == "EXP") return VtecAction::Ended;
  if (a == "UPG") return VtecAction::Upgraded;
  return VtecAction::Other;
}

std::optional<VtecCode> read_vtec_line(std::string_view text) {
  for (const auto line : split_at(text, '\n'))
    if (auto code = read_line(line)) return code;
  return std::nullopt;
}

}  // namespace dezova
