/*
 * Builds the wording of JSON errors and the line and column they carry. The functions that make an
 * Error leave its position empty, so a caller that knows where parsing stopped has to set it
 * before Error::text can append it. Fixed wordings come from describe by way of syntax_error; the
 * others are formatted from data, with Unexpected phrasing the value that was found and the caller
 * supplying what was expected.
 */
#include "base/json_error.hpp"

#include "base/json_writer.hpp"

#include <cmath>

#include <fmt/core.h>

namespace base::json {

std::string_view describe(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::EofWhileParsingValue:
      return "EOF while parsing a value";
    case ErrorKind::EofWhileParsingList:
      return "EOF while parsing a list";
    case ErrorKind::EofWhileParsingObject:
      return "EOF while parsing an object";
    case ErrorKind::EofWhileParsingString:
      return "EOF while parsing a string";
    case ErrorKind::ExpectedValue:
      return "expected value";
    case ErrorKind::ExpectedIdent:
      return "expected ident";
    case ErrorKind::ExpectedColon:
      return "expected `:`";
    case ErrorKind::ExpectedCommaOrBracket:
      return "expected `,` or `]`";
    case ErrorKind::ExpectedCommaOrBrace:
      return "expected `,` or `}`";
    case ErrorKind::KeyMustBeAString:
      return "key must be a string";
    case ErrorKind::TrailingCharacters:
      return "trailing characters";
    case ErrorKind::TrailingComma:
      return "trailing comma";
    case ErrorKind::RecursionLimitExceeded:
      return "recursion limit exceeded";
    case ErrorKind::InvalidEscape:
      return "invalid escape";
    case ErrorKind::InvalidNumber:
      return "invalid number";
    case ErrorKind::NumberOutOfRange:
      return "number out of range";
    case ErrorKind::ControlCharacterInString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case ErrorKind::LoneLeadingSurrogate:
      return "lone leading surrogate in hex escape";
    case ErrorKind::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case ErrorKind::MissingValue:
      return "value is missing";
    // These kinds have no fixed wording because their messages hold data, so each has its own
    // builder below. Passing one to syntax_error would give an error with an empty message.
    case ErrorKind::InvalidType:
    case ErrorKind::InvalidValue:
    case ErrorKind::InvalidLength:
    case ErrorKind::UnknownVariant:
    case ErrorKind::MissingField:
    case ErrorKind::DuplicateField:
    case ErrorKind::Custom:
      return {};
  }
  return {};
}

Position position_of(std::string_view text, std::size_t n) {
  if (n > text.size()) n = text.size();
  Position p{1, 0};
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = n - line_start;
  return p;
}

std::string Error::text() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

Unexpected Unexpected::boolean(bool b) {
  return Unexpected(b ? "boolean `true`" : "boolean `false`");
}
Unexpected Unexpected::unsigned_integer(std::uint64_t v) {
  return Unexpected(fmt::format("integer `{}`", v));
}
Unexpected Unexpected::signed_integer(std::int64_t v) {
  return Unexpected(fmt::format("integer `{}`", v));
}
// Goes through float_message_text so that a whole number such as 1.0 keeps its ".0" and can't be
// mistaken for an integer in the message.
Unexpected Unexpected::floating(double v) {
  return Unexpected(fmt::format("floating point `{}`", float_message_text(v)));
}

Unexpected Unexpected::string(std::string_view s) {
  std::string w = "string \"";
  // Read as unsigned so that bytes from 0x80 up, the parts of multi-byte UTF-8, don't turn
  // negative and fall under the control-character test below; they are copied unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        w += "\\\"";
        break;
      case '\\':
        w += "\\\\";
        break;
      case '\n':
        w += "\\n";
        break;
      case '\r':
        w += "\\r";
        break;
      case '\t':
        w += "\\t";
        break;
      case 0:
        w += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          w += fmt::format("\\u{{{:x}}}", c);
        else
          w += static_cast<char>(c);
    }
  }
  w += '"';
  return Unexpected(std::move(w));
}

std::string float_message_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string out;
  // signbit rather than v < 0, since negative zero compares equal to zero and would lose its sign;
  // it comes out as "-0.0".
  if (std::signbit(v)) out += '-';
  const double a = std::fabs(v);
  if (a == 0) return out + "0.0";
  const auto [digits, exp] = shortest_digits(a);
  const int len = static_cast<int>(digits.size());
  // exp is the power of ten of the first digit. Within this range the number is written out in
  // full: 1e15 still is, while 1e16 becomes "1e+16".
  if (exp >= -5 && exp <= 15) {
    if (exp < 0) {
      out += "0.";
      // 0.00015 has digits "15" and exp -4, so three zeros go in after the point.
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    } else if (len <= exp + 1) {
      out += digits;
      // Pads up to the units place: 1500 has digits "15" and exp 3, so two zeros follow, giving
      // "1500.0".
      out.append(static_cast<std::size_t>(exp + 1 - len), '0');
      out += ".0";
    } else {
      // The point falls inside the digits: "125" with exp 1 splits into "12" and "5", giving
      // "12.5".
      out += digits.substr(0, static_cast<std::size_t>(exp + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exp + 1));
    }
    return out;
  }
  out += digits[0];
  if (len > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += fmt::format("e{}{}", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return out;
}

Error syntax_error(ErrorKind kind) {
  return Error{kind, std::string(describe(kind)), std::nullopt};
}

Error invalid_type(const Unexpected& found, std::string_view expected) {
  return Error{ErrorKind::InvalidType, fmt::format("invalid type: {}, expected {}", found.words(), expected),
               std::nullopt};
}

Error invalid_value(const Unexpected& found, std::string_view expected) {
  return Error{ErrorKind::InvalidValue,
               fmt::format("invalid value: {}, expected {}", found.words(), expected), std::nullopt};
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error{ErrorKind::InvalidLength, fmt::format("invalid length {}, expected {}", length, expected),
               std::nullopt};
}

// The phrasing depends on how many names are accepted; from three up they are listed in the given
// order, separated by commas with no "or".
Error unknown_variant(std::string_view name, std::span<const std::string_view> accepted) {
  std::string msg = fmt::format("unknown variant `{}`, ", name);
  if (accepted.empty()) {
    msg += "there are no variants";
  } else if (accepted.size() == 1) {
    msg += fmt::format("expected `{}`", accepted[0]);
  } else if (accepted.size() == 2) {
    msg += fmt::format("expected `{}` or `{}`", accepted[0], accepted[1]);
  } else {
    msg += "expected one of ";
    for (std::size_t i = 0; i < accepted.size(); ++i) {
      if (i) msg += ", ";
      msg += fmt::format("`{}`", accepted[i]);
    }
  }
  return Error{ErrorKind::UnknownVariant, std::move(msg), std::nullopt};
}

Error missing_field(std::string_view key) {
  return Error{ErrorKind::MissingField, fmt::format("missing field `{}`", key), std::nullopt};
}

Error duplicate_field(std::string_view key) {
  return Error{ErrorKind::DuplicateField, fmt::format("duplicate field `{}`", key), std::nullopt};
}

Error missing_value() {
  return syntax_error(ErrorKind::MissingValue);
}

Error custom_error(std::string message) {
  return Error{ErrorKind::Custom, std::move(message), std::nullopt};
}

}  // namespace base::json
