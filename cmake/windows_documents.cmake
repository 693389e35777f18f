# The documents of the Windows zip, for the people who unpack it: a short
# README.txt, the history and the license, each with CR LF line ends, so
# that every editor of Windows shows their lines (Notepad before Windows
# 10 shows a file of LF line ends as one line).

# knit_crlf_file(IN OUT [CONFIGURE]): IN with CR LF line ends written to
# OUT; with CONFIGURE, its @VARIABLES@ replaced first.
function(knit_crlf_file in out)
  file(READ ${in} text)
  if(ARGN STREQUAL "CONFIGURE")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${out}.new "${text}")
  configure_file(${out}.new ${out} COPYONLY)  # the file's time moves only when it changes
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${in})
endfunction()

# knit_windows_documents(DIR): README.txt, NEWS.txt and LICENSE.txt in DIR.
function(knit_windows_documents dir)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(KNIT_WINDOWS_KIND "64-bit Windows")
  else()
    set(KNIT_WINDOWS_KIND "32-bit Windows (it runs on 64-bit Windows too)")
  endif()
  knit_crlf_file(${PROJECT_SOURCE_DIR}/doc/windows-readme.txt.in ${dir}/README.txt CONFIGURE)
  knit_crlf_file(${PROJECT_SOURCE_DIR}/NEWS ${dir}/NEWS.txt)
  knit_crlf_file(${PROJECT_SOURCE_DIR}/LICENSE ${dir}/LICENSE.txt)
endfunction()
