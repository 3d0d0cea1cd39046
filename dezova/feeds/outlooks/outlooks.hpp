#pragma once
// Entry header of the outlook feeds: SPC convective outlooks and mesoscale
// discussions, the WPC rainfall and winter outlooks, ProbSevere storm objects
// and the coded surface analysis.

#include "dezova/feeds/outlooks/fronts.hpp"      // IWYU pragma: export
#include "dezova/feeds/outlooks/probsevere.hpp"  // IWYU pragma: export
#include "dezova/feeds/outlooks/spc.hpp"         // IWYU pragma: export
#include "dezova/feeds/outlooks/wpc.hpp"         // IWYU pragma: export
