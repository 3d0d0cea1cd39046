// Modes whose subsystems are not part of this build yet. Each answers that it
// is not available; a definition goes away when the real one lands.

#include "app/main/modes.hpp"

namespace gustline {}  // namespace gustline
