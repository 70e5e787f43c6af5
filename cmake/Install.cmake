# What `cmake --install` puts into the prefix, and the Debian package CPack
# builds from it (scripts/package).
include(GNUInstallDirs)

install(TARGETS musteriekrani ekrantest sanalekran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(MUSTERIEKRANI_APP_ID org.musteriekrani.musteriekrani)
install(FILES data/${MUSTERIEKRANI_APP_ID}.desktop data/org.musteriekrani.sanalekran.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${MUSTERIEKRANI_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/${MUSTERIEKRANI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog go in compressed, as Debian wants them.
find_program(GZIP gzip REQUIRED)
foreach(page musteriekrani ekrantest sanalekran)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1 > ${out}
        DEPENDS man/${page}.1 VERBATIM)
    list(APPEND MUSTERIEKRANI_MAN_PAGES ${out})
endforeach()
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/data/changelog > ${changelog}
    DEPENDS data/changelog VERBATIM)
add_custom_target(musteriekrani_docs ALL DEPENDS ${MUSTERIEKRANI_MAN_PAGES} ${changelog})
install(FILES ${MUSTERIEKRANI_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/musteriekrani)
install(FILES README.md data/copyright ${changelog} DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME musteriekrani)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Müşteri ekranı developers <musteriekrani@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test tool for point-of-sale customer displays")
# The synopsis is the summary above; CPack indents each line below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sends test messages to the pole display that faces the customer at a till:
the operator types sample texts, presses one of eleven test buttons, and the
tool opens the configured serial port, sends one message in an exact byte
layout and closes the port again. A second window finds the ports that open
and stores port and speed. A third window sends the tests of the common
command sets (Epson ESC/POS, CD5220, UTC, AEDEX, 8-digit LED lamps) and finds
the display: it tries each port and speed until the operator sees the display
answer, then stores them.
.
Includes ekrantest, the same tests and the find step from a terminal, and
sanalekran, a virtual customer display on a pseudo-terminal for work without
hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
