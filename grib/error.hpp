#pragma once
// The error value of every GRIB decoder operation.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace grib {

struct GribError {
  enum class Kind {
    DataRepresentationTemplateError,
    GridTemplateError,
    JpegError,
    MessageError,
    IndexError,
    TimeUnitError,
  };
  Kind kind = Kind::MessageError;
  std::string message;

  bool operator==(const GribError&) const = default;
};

template <class T>
using GribResult = std::expected<T, GribError>;

std::string_view kind_name(GribError::Kind kind);

// The debugging form the feeds embed in their own error texts:
// MessageError("Data section not found when reading message data").
std::string describe(const GribError& error);

inline std::unexpected<GribError> message_error(std::string text) {
  return std::unexpected<GribError>(GribError{GribError::Kind::MessageError, std::move(text)});
}
inline std::unexpected<GribError> data_template_error(std::string text) {
  return std::unexpected<GribError>(
      GribError{GribError::Kind::DataRepresentationTemplateError, std::move(text)});
}
inline std::unexpected<GribError> grid_template_error(std::string text) {
  return std::unexpected<GribError>(GribError{GribError::Kind::GridTemplateError, std::move(text)});
}
inline std::unexpected<GribError> jpeg_error(std::string text) {
  return std::unexpected<GribError>(GribError{GribError::Kind::JpegError, std::move(text)});
}

// Upper bound on the number of values one field may unpack to, so that counts
// in a damaged or hostile message cannot make the decoder allocate without
// limit (a constant field carries its count without any data bytes).
inline constexpr std::uint64_t kMaxFieldValues = std::uint64_t{1} << 26;

// A constant field (0 bits per value) stores one number for all its points,
// so no octet count bounds it: its points are capped apart, above the largest
// grids in use (national radar mosaics of 7000 x 3500 points) and well below
// what a hundred-octet message could otherwise make the decoder fill.
inline constexpr std::uint64_t kMaxConstantFieldValues = std::uint64_t{1} << 25;

}  // namespace grib
