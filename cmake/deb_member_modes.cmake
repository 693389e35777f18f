# Run by cpack once a package is made (CPACK_POST_BUILD_SCRIPTS).  A .deb
# is an ar archive whose member headers carry the modes that the files
# debian-binary, control.tar.* and data.tar.* had on disk when cpack wrote
# them, which is 0666 less the umask of whoever packs; each is set to 0644
# in place, so that the package is the same under any umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(mode_file "${package}.mode")
  file(WRITE "${mode_file}" "100644  ")  # the header's 8-byte mode field
  set(header 8)
  while(header LESS size)
    # A header is 60 bytes: name 16, time 12, owner 6, group 6, mode 8,
    # size 10 and a 2-byte end; the member's data is padded to an even size.
    file(READ "${package}" fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at ${header}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} count=8 conv=notrunc status=none
                    INPUT_FILE "${mode_file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${package}: the mode of the member at ${header} could not be set")
    endif()
    math(EXPR header "${header} + 60 + (${member_size} + 1) / 2 * 2")
  endwhile()
  file(REMOVE "${mode_file}")
endforeach()
