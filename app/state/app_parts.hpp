#pragma once
// The parts of the application record, declared: a header whose functions
// take a few parts (`AppMapState&`, `const AppUi&`) includes this instead of
// the record or each part's own header, so a change of a part rebuilds only
// the sources that read it.

namespace gustline {

struct App;
struct AppAlerts;
struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;
struct AppShare;
struct AppTasks;
struct AppUi;

}  // namespace gustline
