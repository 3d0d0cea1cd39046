#pragma once
// The one `T` of the process, built on its first use: a table that several
// threads share (a mutex beside what it guards) stays out of the order in
// which the units' statics are built.

namespace base {

template <class T>
T& process_wide() {
  static T one;
  return one;
}

}  // namespace base
