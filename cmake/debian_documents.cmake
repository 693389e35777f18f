# The documents a Debian package must hold, made from the project's own:
# the changelog from NEWS and the copyright file from LICENSE.

# knit_debian_changelog(NEWS MAINTAINER OUT): NEWS, whose releases read
#
#   knitsources 1.1.0 (2026-12-22 12:00 UTC)
#
#     * a change, wrapped with four spaces
#
# newest first, written to OUT in the format of a Debian changelog.
function(knit_debian_changelog news maintainer out)
  file(STRINGS ${news} lines)
  set(changelog "")
  set(footer "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^knitsources ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+) ([0-9][0-9]:[0-9][0-9]) UTC\\)$")
      string(APPEND changelog "${footer}knitsources (${CMAKE_MATCH_1}) unstable; urgency=medium\n")
      knit_rfc2822_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} date)
      set(footer "\n -- ${maintainer}  ${date}\n\n")
    elseif(footer)
      string(APPEND changelog "${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n+$" "\n" changelog "${changelog}")
  string(APPEND changelog "${footer}")
  string(REGEX REPLACE "\n\n+ --" "\n\n --" changelog "${changelog}")
  string(REGEX REPLACE "\n+$" "\n" changelog "${changelog}")
  file(WRITE ${out}.new "${changelog}")
  configure_file(${out}.new ${out} COPYONLY)  # the file's time moves only when it changes
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
endfunction()

# knit_rfc2822_date(YEAR MONTH DAY HH:MM OUT): "Tue, 22 Dec 2026 12:00:00 +0000".
function(knit_rfc2822_date year month day time out)
  math(EXPR month "${month}")  # no leading zero
  math(EXPR day "${day}")
  # The day of the week (Sakamoto's method), 0 for Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR y "${year}")
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} dayName)
  list(GET months ${index} monthName)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${dayName}, ${day} ${monthName} ${year} ${time}:00 +0000" PARENT_SCOPE)
endfunction()

# knit_debian_copyright(LICENSE OUT): the copyright file in Debian's
# machine-readable format, with the license text of LICENSE (the MIT
# License, which Debian calls Expat).
function(knit_debian_copyright license out)
  file(STRINGS ${license} lines)
  set(body "")
  set(copyright "")
  set(inBody FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(copyright "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Permission is hereby granted")
      set(inBody TRUE)
    endif()
    if(inBody)
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    endif()
  endforeach()
  file(WRITE ${out}.new
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: knitsources\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright}\n"
    "License: Expat\n"
    "${body}")
  configure_file(${out}.new ${out} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
endfunction()
