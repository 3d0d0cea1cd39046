#pragma once
// The crash hook: an uncaught exception or a fatal signal writes the crash
// report (last-panic.txt and an error record under gustline::crash) and then
// hands over to whatever handler was installed before, so the usual message
// still appears and the process still ends the usual way.

#include <exception>
#include <optional>
#include <string>

#include "app/crash/crash_report.hpp"

namespace gustline {

// The text an exception carries: what() of a std::exception or a thrown
// text; none for anything else.
std::optional<std::string> panic_message(std::exception_ptr error);

// Installs the terminate handler and the fatal-signal handlers, keeping the
// previous ones to chain to. Call once, before other threads start.
void install_crash_hook();

// Records a panic that was caught where the process goes on (a blocking job):
// the crash report is written and the panic printed, the process continues.
void report_caught_panic(std::exception_ptr error);

// The crash report (write_panic_report) on the failing thread; never throws.
void record_panic(const PanicInfo& info) noexcept;

}  // namespace gustline
