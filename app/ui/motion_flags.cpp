#include "app/ui/motion_flags.hpp"

namespace gustline {

MotionGovernor& motion_governor() {
  static MotionGovernor governor;
  return governor;
}

}  // namespace gustline
