#include "grib/error.hpp"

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
  return "MessageError";
}

std::string describe(const GribError& error) {
  std::string out(kind_name(error.kind));
  out += "(\"";
  for (unsigned char c : error.message) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "\")";
  return out;
}

}  // namespace grib
