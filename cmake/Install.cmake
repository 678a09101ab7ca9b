# What `cmake --install` puts where, and the Debian package made of it by
# cpack (preset deb): the codewiz command in bin, and the README with the
# example in share/doc/codewiz.
include(GNUInstallDirs)

set(CODEWIZ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/codewiz)
install(TARGETS codewiz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CODEWIZ_INSTALL_DOCDIR})
install(FILES examples/README.md examples/order_desk.json
        DESTINATION ${CODEWIZ_INSTALL_DOCDIR}/examples)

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
in describe files.")
set(CPACK_STRIP_FILES ON)
# codewiz_VERSION_amd64.deb; its dependencies as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
include(CPack)
