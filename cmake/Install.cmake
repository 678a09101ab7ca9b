# What `cmake --install` puts where, and the Debian package made of it by
# cpack (preset deb): the codewiz command in bin, its manual page, written at
# build time from the option table that --help shows, and in share/doc/codewiz
# the README, the licence (and the Debian package's copyright file, which
# names it), the documents of docs/ and the examples.
include(GNUInstallDirs)

add_executable(codewiz_man_page src/codewiz/ManPageMain.cpp)
target_link_libraries(codewiz_man_page PRIVATE codewiz_command)

set(CODEWIZ_MAN_PAGE ${CMAKE_BINARY_DIR}/man/codewiz.1)
add_custom_command(
  OUTPUT ${CODEWIZ_MAN_PAGE} ${CODEWIZ_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND codewiz_man_page ${CODEWIZ_MAN_PAGE}
  # -n: no name or time stamp in the file, so that the package is reproducible.
  COMMAND gzip -9nkf ${CODEWIZ_MAN_PAGE}
  DEPENDS codewiz_man_page
  COMMENT "Writing the manual page codewiz.1"
  VERBATIM)
add_custom_target(codewiz_man_page_file ALL DEPENDS ${CODEWIZ_MAN_PAGE}.gz)

set(CODEWIZ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/codewiz)
install(TARGETS codewiz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CODEWIZ_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE cmake/copyright DESTINATION ${CODEWIZ_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CODEWIZ_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples/ DESTINATION ${CODEWIZ_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME codewiz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Tessim Code Wizard developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Visual Basic and VBScript code that calls stored Pelgra packages")
set(CPACK_PACKAGE_DESCRIPTION
    "codewiz writes the Visual Basic or VBScript glue code that calls the subprograms of a \
stored Pelgra package through the Tessim database object, from the package's description \
in describe files or from its Pelgra sources.")
set(CPACK_STRIP_FILES ON)
# codewiz_VERSION_amd64.deb; its dependencies as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
include(CPack)
