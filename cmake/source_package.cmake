# Read by cpack before each package is made.  For the source package it
# stages the files that git tracks, as they are in the working tree, so that
# no build folder, archive or stray file of the source tree goes in.
if(NOT CPACK_INSTALLED_DIRECTORIES STREQUAL "${CPACK_KNIT_SOURCE_STAGE};/")
  return()  # a binary package
endif()
find_program(KNIT_GIT git)
if(NOT KNIT_GIT OR NOT EXISTS "${CPACK_KNIT_SOURCE_DIR}/.git")
  message(FATAL_ERROR "The source package is made from a git checkout, with git installed.")
endif()
# With each file's mode as git records it, not as the checkout's umask
# left it: 0755 for a program, 0644 for the rest (the directories are set
# by package_modes.cmake), so that the package is the same whoever checked
# out and packed.
execute_process(COMMAND ${KNIT_GIT} -C ${CPACK_KNIT_SOURCE_DIR} -c core.quotePath=false ls-files --stage
                OUTPUT_VARIABLE tracked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "git ls-files failed in ${CPACK_KNIT_SOURCE_DIR}")
endif()
set(program_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE "${CPACK_KNIT_SOURCE_STAGE}")
file(MAKE_DIRECTORY "${CPACK_KNIT_SOURCE_STAGE}")
string(REPLACE "\n" ";" tracked "${tracked}")
foreach(entry IN LISTS tracked)
  if(NOT entry MATCHES "^([0-7]+) [0-9a-f]+ [0-9]+\t(.*)$")
    continue()  # the end of the list
  endif()
  set(mode "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(NOT EXISTS "${CPACK_KNIT_SOURCE_DIR}/${name}")
    continue()  # a tracked file deleted in the tree
  endif()
  get_filename_component(directory "${name}" DIRECTORY)
  if(mode STREQUAL "100755")
    set(permissions ${program_permissions})
  else()
    set(permissions ${file_permissions})
  endif()
  file(COPY "${CPACK_KNIT_SOURCE_DIR}/${name}" DESTINATION "${CPACK_KNIT_SOURCE_STAGE}/${directory}"
       FILE_PERMISSIONS ${permissions})
endforeach()
