#pragma once
// What the "About Gustline" page answered, carried out: a clicked link goes
// to the outside opener. (The release check it shows is started by the
// frame's release-check step while the page is open.)

#include "app/actions/action_host.hpp"
#include "app/ui/about/about_body.hpp"

namespace gustline {

void apply_about_outcome(const AboutOutcome& outcome, ActionHost& host);

}  // namespace gustline
