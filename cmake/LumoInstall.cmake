# What `cmake --install` puts under the prefix (the data, menu entry, icons and manual pages
# install from their folders), and the Debian package made from it by `cpack -G DEB`.
set(programs isisdump lumo-cli isisbuild lexicon-build)
if(TARGET Lumo)
    list(PREPEND programs Lumo)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_BINARY_DIR}/tools/launcher/lumo-start
    DESTINATION ${CMAKE_INSTALL_BINDIR})

# `lumo`, the package's name, starts Lumo as the menu entry does (a link: the launcher is a
# shell script, for Unix only).
if(UNIX)
    file(CREATE_LINK lumo-start ${PROJECT_BINARY_DIR}/tools/launcher/lumo SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/tools/launcher/lumo DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The licence and origin of everything the package carries, and its history, where Debian
# keeps them (share/doc/PACKAGE; the changelog compressed as the manual pages are).
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumo)
install(FILES ${PROJECT_SOURCE_DIR}/docs/package/copyright DESTINATION ${doc_dir})
if(LUMO_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
        COMMAND ${LUMO_GZIP} -9n < ${PROJECT_SOURCE_DIR}/docs/package/changelog
            > ${PROJECT_BINARY_DIR}/changelog.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/package/changelog)
    add_custom_target(lumo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})
else()
    install(FILES ${PROJECT_SOURCE_DIR}/docs/package/changelog DESTINATION ${doc_dir})
endif()

set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "indexing assistant for EUROVOC descriptors")
# One string (a list's items would be joined with ";"), wrapped here: CPack puts the summary
# first and indents these lines as Debian's description paragraph.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Lumo helps indexers assign EUROVOC descriptors to documents: a thesaurus\n"
    "browser and a document window with a Croatian morphological lexicon (the\n"
    "interface is Croatian), with the command-line tools isisdump, lumo-cli,\n"
    "isisbuild and lexicon-build.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://lumo.example.org/)
set(CPACK_PACKAGE_CONTACT "Lumo developers <developers@lumo.example.org>")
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
