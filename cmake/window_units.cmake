# The include headers of the window units' list (app/ui/units/window_units.hpp),
# written into the build tree from the list's lines, so a new window is its
# folder plus its line: each line names the unit's folder, and a unit's files
# are found there by their names.
# - unit_declarations.hpp: `struct <State>;` of each unit's state type, for
#   the holds of app/ui/ui_state.hpp;
# - unit_states.hpp: each `<folder>/<folder>_state.hpp`, for the sources of
#   the list's folder where every state is complete;
# - unit_rows.hpp: each `<folder>/<folder>_unit.hpp` of a unit whose rows
#   come from the list, for the phase table;
# - unit_outcomes.hpp: those, and the `<folder>/<folder>_body.hpp` of every
#   other unit that has one (its outcome type), for the frame's outcome slots.
# The list is a configure dependency: a changed line rewrites the headers,
# and file(CONFIGURE) leaves an unchanged header alone.
function(gustline_window_unit_headers source_dir out_dir)
  set(list "${source_dir}/app/ui/units/window_units.hpp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  file(READ "${list}" text)
  string(FIND "${text}" "#define GUSTLINE_WINDOW_UNITS(X)" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${list}: no GUSTLINE_WINDOW_UNITS(X) list")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(LENGTH "#define GUSTLINE_WINDOW_UNITS(X)" skip)
  string(SUBSTRING "${text}" ${skip} -1 text)
  # The list ends at the first line that does not continue.
  string(REGEX MATCH "^([^\n]*\\\\\n)*[^\n]*" block "${text}")
  string(REPLACE "\\\n" " " block "${block}")
  string(REGEX MATCHALL "X\\([^)]*\\)" lines "${block}")
  set(declarations "")
  set(states "")
  set(rows "")
  set(outcomes "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^X\\((.*)\\)$" "\\1" line "${line}")
    string(REPLACE "," ";" cols "${line}")
    list(TRANSFORM cols STRIP)
    list(LENGTH cols n)
    if(NOT n EQUAL 6)
      message(FATAL_ERROR "${list}: a line of ${n} columns, not 6: X(${line})")
    endif()
    list(GET cols 0 folder)
    list(GET cols 1 member)
    list(GET cols 2 state)
    list(GET cols 5 unit)
    set(dir "${source_dir}/app/ui/${folder}")
    if(NOT IS_DIRECTORY "${dir}")
      message(FATAL_ERROR "${list}: no unit folder app/ui/${folder}")
    endif()
    if(NOT member STREQUAL "none")
      string(REGEX REPLACE "^std::optional<(.*)>$" "\\1" held "${state}")
      string(APPEND declarations "struct ${held};\n")
      string(APPEND states "#include \"app/ui/${folder}/${folder}_state.hpp\"\n")
    endif()
    if(NOT unit STREQUAL "none")
      string(APPEND rows "#include \"app/ui/${folder}/${folder}_unit.hpp\"\n")
    elseif(EXISTS "${dir}/${folder}_body.hpp")
      set(body "#include \"app/ui/${folder}/${folder}_body.hpp\"\n")
      string(FIND "${outcomes}" "${body}" seen)
      if(seen EQUAL -1)
        string(APPEND outcomes "${body}")
      endif()
    endif()
  endforeach()
  set(made "// Made by cmake/window_units.cmake from app/ui/units/window_units.hpp.")
  file(CONFIGURE OUTPUT "${out_dir}/app/ui/units/unit_declarations.hpp" CONTENT
    "#pragma once\n${made}\n\nnamespace gustline {\n\n${declarations}\n}  // namespace gustline\n")
  file(CONFIGURE OUTPUT "${out_dir}/app/ui/units/unit_states.hpp" CONTENT
    "#pragma once\n${made}\n\n#include <optional>\n\n${states}")
  file(CONFIGURE OUTPUT "${out_dir}/app/ui/units/unit_rows.hpp" CONTENT "#pragma once\n${made}\n\n${rows}")
  file(CONFIGURE OUTPUT "${out_dir}/app/ui/units/unit_outcomes.hpp" CONTENT
    "#pragma once\n${made}\n\n#include \"app/ui/units/unit_rows.hpp\"\n${outcomes}")
endfunction()
