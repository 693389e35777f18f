# cmake -DDIR=... -DSTEP=make|check -P temporary_folder.cmake
# make: DIR, empty, for the tests' temporary files; check: fails if a test
# left anything in DIR, then removes it.
if(STEP STREQUAL "make")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
else()
  file(GLOB leftovers RELATIVE "${DIR}" "${DIR}/*" "${DIR}/.*")
  file(REMOVE_RECURSE "${DIR}")
  if(leftovers)
    string(REPLACE ";" " " leftovers "${leftovers}")
    message(FATAL_ERROR "tests left in their temporary folder: ${leftovers}")
  endif()
endif()
