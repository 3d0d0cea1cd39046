/*
 * Renders a decoder error as text, with the name of its kind followed by its quoted message in
 * parentheses.
 */
#include "grib/error.hpp"

#include "base/debug_text.hpp"

#include <fmt/core.h>

namespace grib {

std::string_view kind_name(GribError::Kind kind) {
  switch (kind) {
    case GribError::Kind::DataRepresentationTemplateError:
      return "DataRepresentationTemplateError";
    case GribError::Kind::GridTemplateError:
      return "GridTemplateError";
    case GribError::Kind::JpegError:
      return "JpegError";
    case GribError::Kind::MessageError:
      return "MessageError";
    case GribError::Kind::IndexError:
      return "IndexError";
    case GribError::Kind::TimeUnitError:
      return "TimeUnitError";
  }
  // Reached only by a value outside the enumerators, since each of them returns from the switch.
  return "MessageError";
}

std::string describe(const GribError& error) {
  std::string out(kind_name(error.kind));
  out += "(";
  out += base::debug_quoted(error.message);
  out += ")";
  return out;
}

}  // namespace grib
