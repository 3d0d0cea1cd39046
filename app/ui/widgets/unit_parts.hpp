#pragma once
// The parts of the record a unit of the list takes, each named once here: a
// unit's `Parts` is (or derives from) `UnitParts<...>` of its own state and
// the parts it reads (as `const`) and writes, and reads them by their names
// (`p.state`, `p.ui`, `p.map`, `p.drawer`, ...), so the type says what the
// unit reads and writes; what else only the unit takes it adds itself.

#include <type_traits>

#include "app/state/app_parts.hpp"
#include "app/ui/widgets/window_stacks.hpp"

namespace gustline {

// The unit's own state, as `state`: found by its type in the windows' state
// where the row is made (`unit_state` of app/ui/ui_state.hpp, one for each
// state of the unit list).
template <class Part>
struct UnitPart {
  Part& state;
  template <class Record>
  explicit UnitPart(Record& r) : state(unit_state(*r.ui, std::type_identity<std::remove_const_t<Part>>{})) {}
};

// Each part by its name, taken from the record (a part of the record or of
// the windows' state); `const` reads it only.
#define GUSTLINE_UNIT_PART_AS(Type, name, from)  \
  template <>                                    \
  struct UnitPart<Type> {                        \
    Type& name;                                  \
    template <class Record>                      \
    explicit UnitPart(Record& r) : name(from) {} \
  };
#define GUSTLINE_UNIT_PART(Type, name, from) \
  GUSTLINE_UNIT_PART_AS(Type, name, from) GUSTLINE_UNIT_PART_AS(const Type, name, from)
GUSTLINE_UNIT_PART(AppUi, ui, r)
GUSTLINE_UNIT_PART(AppMapState, map, r)
GUSTLINE_UNIT_PART(AppSettings, settings, r)
GUSTLINE_UNIT_PART(AppServices, services, r)
GUSTLINE_UNIT_PART(AppFeeds, feeds, r)
GUSTLINE_UNIT_PART(DrawerState, drawer, r.ui->drawer)
GUSTLINE_UNIT_PART(PopoverState, popovers, r.ui->popovers)
// The whole record, for a unit whose work reads it widely.
GUSTLINE_UNIT_PART(App, record, r)
#undef GUSTLINE_UNIT_PART
#undef GUSTLINE_UNIT_PART_AS

template <class... Part>
struct UnitParts : UnitPart<Part>... {
  template <class Record>
  explicit UnitParts(Record& r) : UnitPart<Part>(r)... {}
};

}  // namespace gustline
