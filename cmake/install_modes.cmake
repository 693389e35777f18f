# Directories that the install step makes are 0755 whatever the umask of
# whoever installs or packs.  CMake hands its default directory permissions
# to mkdir, which takes the umask off them (0700 under umask 077), so the
# directories that one install made are given their mode once it is done.
# Those that were there before keep theirs: /usr/local/share may well be
# the administrator's 2775.

set(KNIT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KNIT_DIRECTORY_PERMISSIONS})

# knit_install_directories_begin(DIR...): before the first install(), with
# every directory (relative to the prefix) that the install puts files in.
# Notes which of them and of their parents, and whether the prefix itself
# (and under DESTDIR its parents), are still to be made.
function(knit_install_directories_begin)
  set(directories "")
  foreach(dir IN LISTS ARGN)
    while(dir AND NOT IS_ABSOLUTE "${dir}")
      list(APPEND directories "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES directories)
  install(CODE "
    set(knit_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(knit_made_directories \"\")
    foreach(dir IN ITEMS . ${directories})
      if(NOT IS_DIRECTORY \"\${knit_root}/\${dir}\")
        list(APPEND knit_made_directories \"\${knit_root}/\${dir}\")
      endif()
    endforeach()
    # Under DESTDIR, the prefix's own parents are made too.
    if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      get_filename_component(dir \"\${CMAKE_INSTALL_PREFIX}\" DIRECTORY)
      while(NOT dir STREQUAL \"/\" AND NOT dir STREQUAL \"\")
        if(NOT IS_DIRECTORY \"\$ENV{DESTDIR}\${dir}\")
          list(APPEND knit_made_directories \"\$ENV{DESTDIR}\${dir}\")
        endif()
        get_filename_component(dir \"\${dir}\" DIRECTORY)
      endwhile()
    endif()")
endfunction()

# knit_install_directories_end(): after the last install(), the
# directories noted as still to be made get 0755.
function(knit_install_directories_end)
  install(CODE "
    foreach(dir IN LISTS knit_made_directories)
      if(IS_DIRECTORY \"\${dir}\")
        file(CHMOD \"\${dir}\" PERMISSIONS ${KNIT_DIRECTORY_PERMISSIONS})
      endif()
    endforeach()")
endfunction()
