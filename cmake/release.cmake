# What a release holds: the Windows program's version resource and manifest,
# the install layout and the packages.  Everything takes its version from
# the project declaration, and the history from NEWS.
include(GNUInstallDirs)
include(cmake/debian_documents.cmake)

# Directories that the install makes are 0755 whatever the umask of whoever
# builds; the packages are made by the same install.
include(cmake/install_modes.cmake)

if(WIN32)
  # The resource script is compiled by the toolchain's windres.
  enable_language(RC)
  set(KNIT_MANIFEST ${PROJECT_BINARY_DIR}/knitsources.exe.manifest)
  set(KNIT_ICON ${PROJECT_SOURCE_DIR}/src/resources/knitsources.ico)
  configure_file(src/resources/knitsources.exe.manifest.in ${KNIT_MANIFEST} @ONLY)
  configure_file(src/resources/knitsources.rc.in ${PROJECT_BINARY_DIR}/knitsources.rc @ONLY)
  target_sources(knitsources PRIVATE ${PROJECT_BINARY_DIR}/knitsources.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/knitsources.rc APPEND PROPERTY OBJECT_DEPENDS ${KNIT_MANIFEST} ${KNIT_ICON})

  # The zip holds the program and its documents side by side, as text
  # files that Windows knows how to open.
  include(cmake/windows_documents.cmake)
  knit_windows_documents(${PROJECT_BINARY_DIR}/windows-documents)
  knit_install_directories_begin()
  install(TARGETS knitsources RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/windows-documents/README.txt ${PROJECT_BINARY_DIR}/windows-documents/NEWS.txt
                ${PROJECT_BINARY_DIR}/windows-documents/LICENSE.txt DESTINATION .)
else()
  # The man page and the changelog compressed as Debian wants them: gzip
  # -9n, which keeps no name or time, so that the bytes are reproducible.
  find_program(KNIT_GZIP gzip REQUIRED)
  configure_file(doc/knitsources.1.in ${PROJECT_BINARY_DIR}/knitsources.1 @ONLY)
  knit_debian_changelog(${PROJECT_SOURCE_DIR}/NEWS "${KNIT_MAINTAINER}" ${PROJECT_BINARY_DIR}/changelog)
  knit_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/copyright)
  foreach(document knitsources.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${document}.gz
      COMMAND ${KNIT_GZIP} -9n -c ${document} > ${document}.gz
      DEPENDS ${PROJECT_BINARY_DIR}/${document}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      VERBATIM)
  endforeach()
  add_custom_target(knit_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/knitsources.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

  # The sample tree beside the documents, where Debian keeps examples, so
  # that the demo can be tried from the package.
  set(KNIT_EXAMPLES_DIR ${CMAKE_INSTALL_DOCDIR}/examples)
  knit_install_directories_begin(${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
                                 ${KNIT_EXAMPLES_DIR}/gmp-2.0.2/mpn)
  install(TARGETS knitsources RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/knitsources.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md NEWS ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples/ DESTINATION ${KNIT_EXAMPLES_DIR})
endif()
knit_install_directories_end()

set(CPACK_PACKAGE_NAME knitsources)
set(CPACK_PACKAGE_VENDOR "the knitsources authors")
set(CPACK_PACKAGE_CONTACT "${KNIT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "joins the GMP 2.0.2 mpn assembly sources into one, renaming labels")
set(CPACK_PACKAGE_DESCRIPTION "knitsources appends the seven per-routine assembly sources of the GMP
2.0.2 mpn layer to gmp2.s, giving every local label a name unique across
the output, so that they assemble as one source.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Each package gets a file NAME.sha256 beside it, as sha256sum -c reads it.
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR TGZ)
  # The Debian package needs dpkg's tools for its dependencies.
  find_program(KNIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(KNIT_DPKG_SHLIBDEPS)
    list(APPEND CPACK_GENERATOR DEB)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KNIT_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The same modes under any umask: the staged directories, and the members
# of a Debian package.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_member_modes.cmake)

# The source package: the files git tracks, as the working tree has them,
# staged at packing time by cmake/source_package.cmake; nothing of a build.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "knitsources-${PROJECT_VERSION}")
set(CPACK_KNIT_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_KNIT_SOURCE_STAGE "${PROJECT_BINARY_DIR}/source-package")
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "${CPACK_KNIT_SOURCE_STAGE};/")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/source_package.cmake")

include(CPack)
