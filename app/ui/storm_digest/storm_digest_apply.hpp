#pragma once
// The one writer of the record for the Storm Digest: the built-in briefing
// of the warnings and watches in the active pane's view and of the day's
// storm reports, written at once; with a language-model key set, a rewrite
// in friendlier prose asked for in the background and taken when it comes.

#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_digest/storm_digest_view.hpp"

namespace gustline {

struct App;

// Writes the built-in digest and, with a key that is not blank, starts the
// rewrite (an older one still under way is orphaned: its answer is never taken).
void start_storm_digest(App& app);

// The rewrite's answer, when one has come: the model's text replaces the
// digest, a failure keeps the built-in one and is logged. True when one came.
bool take_storm_digest_reply(StormDigestState& digest);

// "↻ Generate" writes the digest again and asks for its rewrite.
void apply_storm_digest_outcome(App& app, const StormDigestOutcome& outcome);

}  // namespace gustline
