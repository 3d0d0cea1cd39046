#pragma once
// The "Tornado climatology" page's own state; its selection and the county's
// history are the record's, as their replies fill them while it is shut too.

namespace gustline {

struct ClimatologyState {
  bool open = false;
};

}  // namespace gustline
