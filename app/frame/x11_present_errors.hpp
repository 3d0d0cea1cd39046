#pragma once
// Errors the X server answers the window's presents with (a copy of a part
// of the back buffer, a swap), caught rather than left to Xlib's default
// handler, which prints them and ends the program. Errors of every other
// request go on to the handler that was installed before. The handler is
// the process's, so this is one set of functions, used by the frame thread
// alone (Xlib calls a handler on the thread whose call read the error).

#include <optional>
#include <string>

namespace gustline::x11_present_errors {

// Catches errors of the presents on `display` (an Xlib `Display*`) from now
// on. Called again before every present: a toolkit call may have put back
// Xlib's default handler since.
void watch(void* display);
// Around one present on `display`: the requests sent in between are the
// present's, and an error of one of them is caught.
void begin_present(void* display);
void end_present(void* display);
// The first error caught on a present since the last call, as text (its
// name, the request's codes); none when there was none.
std::optional<std::string> take(void* display);

}  // namespace gustline::x11_present_errors
