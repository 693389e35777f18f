# What a release holds: the Windows program's version resource and manifest,
# the install layout and the packages.  Everything takes its version from
# the project declaration.
include(GNUInstallDirs)

if(WIN32)
  # The resource script is compiled by the toolchain's windres.
  enable_language(RC)
  set(KNIT_MANIFEST ${PROJECT_BINARY_DIR}/knitsources.exe.manifest)
  configure_file(src/resources/knitsources.exe.manifest.in ${KNIT_MANIFEST} @ONLY)
  configure_file(src/resources/knitsources.rc.in ${PROJECT_BINARY_DIR}/knitsources.rc @ONLY)
  target_sources(knitsources PRIVATE ${PROJECT_BINARY_DIR}/knitsources.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/knitsources.rc APPEND PROPERTY OBJECT_DEPENDS ${KNIT_MANIFEST})

  # The zip holds the program and its two documents side by side.
  install(TARGETS knitsources RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  configure_file(doc/knitsources.1.in ${PROJECT_BINARY_DIR}/knitsources.1 @ONLY)
  install(TARGETS knitsources RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/knitsources.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME knitsources)
set(CPACK_PACKAGE_VENDOR "the knitsources authors")
set(CPACK_PACKAGE_CONTACT "the knitsources authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "joins the GMP 2.0.2 mpn assembly sources into one, renaming local labels")
set(CPACK_PACKAGE_DESCRIPTION
    "knitsources appends the seven per-routine assembly sources of the GMP 2.0.2 mpn layer to gmp2.s, giving every local label a name unique across the output, so that they assemble as one source.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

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
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
