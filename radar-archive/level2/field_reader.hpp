#pragma once
// The Level II readers walk the format tables field by field with the shared
// bounds-checked big-endian cursor: a read past the end yields zero and marks
// the reader failed, so a record reader can read all its fields and check ok() once.

#include "base/bytes.hpp"

namespace radar_archive::level2 {

using FieldReader = base::BigEndianReader;

}  // namespace radar_archive::level2
