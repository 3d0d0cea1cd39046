#pragma once
// Errors of the JSON reader: one kind per failure, the reader's own message
// texts, and the position "at line L column C" counted over the whole text.
//
// Errors made by record readers (invalid type, missing field, ...) start
// without a position; the text reader gives them the offset it has reached
// when the error leaves the array or object it belongs to.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base::json {

enum class ErrorKind {
  EofWhileParsingValue,
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  ExpectedValue,
  ExpectedIdent,
  ExpectedColon,
  ExpectedCommaOrBracket,
  ExpectedCommaOrBrace,
  KeyMustBeAString,
  TrailingCharacters,
  TrailingComma,
  RecursionLimitExceeded,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  ControlCharacterInString,
  LoneLeadingSurrogate,
  UnexpectedEndOfHexEscape,
  InvalidType,
  InvalidValue,
  InvalidLength,
  UnknownVariant,
  MissingField,
  DuplicateField,
  MissingValue,
  Custom,
};

// The fixed message of a syntax kind ("EOF while parsing a value"); empty for
// the kinds whose message is built from their details.
std::string_view describe(ErrorKind kind);

struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Line and column of a byte count n over `text`: the line is 1 plus the line
// feeds among the first n bytes, the column the bytes after the last of them.
Position position_of(std::string_view text, std::size_t n);

struct Error {
  ErrorKind kind = ErrorKind::Custom;
  std::string message;
  std::optional<Position> position;

  // The message, then " at line L column C" when the error has a position.
  std::string text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Expected = std::expected<T, Error>;
using Status = Expected<void>;

inline std::unexpected<Error> fail(Error e) {
  return std::unexpected<Error>(std::move(e));
}

// What a reader found where it expected something else, worded as the error
// messages need it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"a\"", "sequence", "map", or a free text
// such as "unit variant".
class Unexpected {
 public:
  static Unexpected null() { return Unexpected("null"); }
  static Unexpected boolean(bool b);
  static Unexpected unsigned_integer(std::uint64_t v);
  static Unexpected signed_integer(std::int64_t v);
  static Unexpected floating(double v);
  static Unexpected string(std::string_view s);
  static Unexpected sequence() { return Unexpected("sequence"); }
  static Unexpected map() { return Unexpected("map"); }
  static Unexpected other(std::string_view words) { return Unexpected(std::string(words)); }

  const std::string& words() const { return words_; }

 private:
  explicit Unexpected(std::string w) : words_(std::move(w)) {}
  std::string words_;
};

// A 64-bit float as error messages write it: the shortest digits, plain
// notation when the first significant digit's exponent lies in -5..15
// (1.0, 0.00001, -0.0), otherwise "1e+16", "1.8446744073709552e+19", "1e-6".
std::string float_message_text(double v);

// Positionless errors of the record readers.
Error syntax_error(ErrorKind kind);
Error invalid_type(const Unexpected& found, std::string_view expected);
Error invalid_value(const Unexpected& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
// "unknown variant `x`, expected `A` or `B`" / "expected one of `A`, `B`, `C`".
Error unknown_variant(std::string_view name, std::span<const std::string_view> accepted);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error missing_value();
Error custom_error(std::string message);

}  // namespace base::json
