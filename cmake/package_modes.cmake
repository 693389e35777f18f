# Run by cpack once the files of a package are staged, before it is made
# (CPACK_PRE_BUILD_SCRIPTS): every staged directory gets 0755.  Those that
# cpack made itself, such as the usr/ of the Debian package, have 0777 less
# the umask of whoever packs; the package is to be the same under any umask.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
