# Compiler warnings, set on each target of the project rather than for the
# whole build, so that a project that adds this one keeps its own.
# -Werror is for the project's own CI (KNIT_WERROR); a distribution that
# rebuilds the release with a newer compiler must not fail on a new warning.
option(KNIT_WERROR "Treat compiler warnings as errors" OFF)

# knit_warnings(TARGET... [EXTRA OPTION...]): the project's warnings on each
# TARGET, followed by any option given after EXTRA.
function(knit_warnings)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "EXTRA")
  foreach(target IN LISTS arg_UNPARSED_ARGUMENTS)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${KNIT_WERROR}>:-Werror>
                                             ${arg_EXTRA})
  endforeach()
endfunction()

# knit_warnings_in_directory([EXTRA OPTION...]): the same on every program
# and library the calling directory defines, so that a target added there
# later gets them too.
function(knit_warnings_in_directory)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      knit_warnings(${target} ${ARGN})
    endif()
  endforeach()
endfunction()
