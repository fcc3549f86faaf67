# Installs the build into a scratch prefix and checks that every file the desktop needs is where
# it looks for it, and that the entry hands axwright: URLs to the executable.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${installed})")
endif()

set(expected
    ${BINDIR}/axwright
    ${DATADIR}/applications/${APP_ID}.desktop
    ${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg
    ${DATADIR}/metainfo/${APP_ID}.metainfo.xml)
foreach(path IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()

file(STRINGS ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop entry)
foreach(line "Exec=axwright %u" "MimeType=x-scheme-handler/axwright;" "Icon=${APP_ID}")
    list(FIND entry "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the desktop entry lacks the line: ${line}")
    endif()
endforeach()
file(READ ${PREFIX}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
    message(FATAL_ERROR "the metainfo does not name the desktop entry")
endif()
file(REMOVE_RECURSE ${PREFIX})
