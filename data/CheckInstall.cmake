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
    ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
    ${DATADIR}/dbus-1/services/${APP_ID}.service)
foreach(path IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()

file(STRINGS ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop entry)
foreach(line "Exec=axwright %u" "DBusActivatable=true" "MimeType=x-scheme-handler/axwright;" "Icon=${APP_ID}")
    list(FIND entry "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the desktop entry lacks the line: ${line}")
    endif()
endforeach()
file(READ ${PREFIX}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
    message(FATAL_ERROR "the metainfo does not name the desktop entry")
endif()
# The bus starts the installed executable, by its full path, under the entry's own name.
file(STRINGS ${PREFIX}/${DATADIR}/dbus-1/services/${APP_ID}.service service)
foreach(line "[D-BUS Service]" "Name=${APP_ID}")
    list(FIND service "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the D-Bus service lacks the line: ${line}")
    endif()
endforeach()
list(FILTER service INCLUDE REGEX "^Exec=")
if(NOT service STREQUAL "Exec=${PREFIX}/${BINDIR}/axwright")
    message(FATAL_ERROR "the D-Bus service does not start the installed office: ${service}")
endif()
# The installed files as the desktop's own tools judge them.
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop
        RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate on the installed entry: ${said}")
    endif()
endif()
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${PREFIX}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml
        RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT valid EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate on the installed metainfo: ${said}")
    endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
