/*
 * Opens the address the page answered, or does nothing without one.
 */
#include "app/ui/about/about_apply.hpp"

namespace gustline {

void apply_about_outcome(const AboutOutcome& outcome, ActionHost& host) {
  if (outcome.link) host.open_address(*outcome.link);
}

}  // namespace gustline
