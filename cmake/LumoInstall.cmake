# What `cmake --install` puts under the prefix (the data, menu entry, icons and manual pages
# install from their folders), and the Debian package made from it by `cpack -G DEB`.
set(programs isisdump lumo-cli isisbuild lexicon-build)
if(TARGET Lumo)
    list(PREPEND programs Lumo)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_BINARY_DIR}/tools/launcher/lumo-start
    DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "indexing assistant: EUROVOC descriptors for documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumo helps indexers assign EUROVOC descriptors to documents: a thesaurus browser and a\n"
    "document window with a Croatian morphological lexicon (the interface is Croatian),\n"
    "with the command-line tools isisdump, lumo-cli, isisbuild and lexicon-build.")
set(CPACK_PACKAGE_CONTACT "Lumo developers <lumo@localhost>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by dpkg-shlibdeps: Qt loads its platform plugins at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own Croatian texts (file dialogs, buttons); without them those stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-translations-l10n")
if(NOT LUMO_BUILD_LEXICON)
    message(STATUS "LUMO_BUILD_LEXICON is off: install and package come without the lexicon")
endif()
include(CPack)
