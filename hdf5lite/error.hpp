#pragma once
// The one failure type of the HDF5 reader. Every display text begins "hdf5lite: ".

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace hdf5lite {

// A read that would end beyond the buffer: `need` is the offset just past
// the field, `have` the buffer length.
struct Truncated {
  std::uint64_t need = 0;
  std::uint64_t have = 0;
  std::string_view what;  // a fixed text naming the structure
};
struct BadSignature {
  std::array<std::uint8_t, 4> signature{};
  std::string_view what;
};
struct Unsupported {
  std::string text;
};
struct NoSuchObject {
  std::string path;
};
struct FilterFailed {
  std::string text;
};

using Hdf5Error = std::variant<Truncated, BadSignature, Unsupported, NoSuchObject, FilterFailed>;

template <class T>
using H5Result = std::expected<T, Hdf5Error>;

std::string fmt_hdf5lite_error(const Hdf5Error& error);

inline std::unexpected<Hdf5Error> h5fail(Hdf5Error e) {
  return std::unexpected<Hdf5Error>(std::move(e));
}
inline std::unexpected<Hdf5Error> unsupported(std::string text) {
  return h5fail(Unsupported{std::move(text)});
}

}  // namespace hdf5lite
