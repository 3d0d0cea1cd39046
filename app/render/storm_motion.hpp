#pragma once
// A storm's motion as east and north components in metres per second,
// subtracted from radial velocity for the storm-relative view. The command
// line reads it from "DIR/SPEED" in degrees and knots (app/main/options.hpp).

namespace gustline {

struct StormMotion {
  float east = 0;
  float north = 0;
};

}  // namespace gustline
