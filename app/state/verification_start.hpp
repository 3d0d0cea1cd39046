#pragma once
// The warning verification's form check and fetch start, its reply intake,
// and the fill of an empty form when the window opens.

#include "app/state/app.hpp"

namespace gustline {

// The office typed trimmed and in capitals, the day trimmed as "%Y-%m-%d".
// A day that does not read is reported first ("Day must look like
// 2013-05-20"), then an empty office ("Enter a WFO, e.g. OUN"); otherwise
// the fetch of that UTC day starts and replaces a reply still awaited.
void start_verification_fetch(App& app);

// A reply that has arrived: a result replaces the report, an error is
// "verification unavailable: …" above the kept report. True when one came.
bool take_verification_reply(App& app);

// An empty day field takes the day the active pane shows ("%Y-%m-%d").
void fill_verification_form(App& app);

}  // namespace gustline
