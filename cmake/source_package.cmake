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
execute_process(COMMAND ${KNIT_GIT} -C ${CPACK_KNIT_SOURCE_DIR} -c core.quotePath=false ls-files
                OUTPUT_VARIABLE tracked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "git ls-files failed in ${CPACK_KNIT_SOURCE_DIR}")
endif()
file(REMOVE_RECURSE "${CPACK_KNIT_SOURCE_STAGE}")
string(REPLACE "\n" ";" tracked "${tracked}")
foreach(name IN LISTS tracked)
  if(name STREQUAL "" OR NOT EXISTS "${CPACK_KNIT_SOURCE_DIR}/${name}")
    continue()  # the end of the list, or a tracked file deleted in the tree
  endif()
  get_filename_component(directory "${name}" DIRECTORY)
  file(COPY "${CPACK_KNIT_SOURCE_DIR}/${name}" DESTINATION "${CPACK_KNIT_SOURCE_STAGE}/${directory}")
endforeach()
