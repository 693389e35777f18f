# The program as a distribution hardens it, on by default on Linux: position
# independent (PIE), stack protector (and stack clash and control flow
# protection where the compiler has them), FORTIFY in optimised builds, full
# RELRO with immediate binding.  Include before the targets are made.
#
# CMake takes CXXFLAGS and LDFLAGS from the environment but not CPPFLAGS;
# those are taken here, at the first configure, as CMake takes the others.
set(KNIT_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags (from CPPFLAGS at the first configure)")
separate_arguments(knit_cppflags UNIX_COMMAND "${KNIT_CPPFLAGS}")
add_compile_options(${knit_cppflags})

if(NOT WIN32)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  # What Debian's compiler flags add besides, where the compiler has it.
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fstack-clash-protection KNIT_HAVE_STACK_CLASH_PROTECTION)
  check_cxx_compiler_flag(-fcf-protection KNIT_HAVE_CF_PROTECTION)

  # A FORTIFY level that the flags or the compiler already choose is kept.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-O2 ${KNIT_CPPFLAGS} ${CMAKE_CXX_FLAGS}")
  check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE\n#error chosen\n#endif\nint main() {}" KNIT_FORTIFY_UNSET)
  unset(CMAKE_REQUIRED_FLAGS)
endif()

# knit_harden(TARGET...): the hardening on each TARGET's code and, for a
# program, its link.  FORTIFY needs optimisation, so a Debug build has none.
function(knit_harden)
  if(WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
      $<$<BOOL:${KNIT_HAVE_STACK_CLASH_PROTECTION}>:-fstack-clash-protection>
      $<$<BOOL:${KNIT_HAVE_CF_PROTECTION}>:-fcf-protection>)
    if(KNIT_FORTIFY_UNSET)
      target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endif()
  endforeach()
endfunction()
