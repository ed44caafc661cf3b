# Install rules of the desktop program, so that it installs like any desktop game: the program in
# bin/, its window module in lib/tattoo-studio/, the assets in share/tattoo-studio/assets, a menu
# entry, hicolor icons, AppStream metainfo, a manual page and the package's changelog and
# copyright. The program finds the assets and the module from its own file
# (platform/driver/InstallPaths.h), so any prefix, DESTDIR or moved tree works unchanged.
#
# The install data's sources are in platform/desktop/install/ (the icons come from the asset
# generator, tools/assets/desktopicons.py); the files with the app's id, version and releases are
# made here at configure time.

set(_ts_install_src ${CMAKE_SOURCE_DIR}/platform/desktop/install)
set(_ts_install_out ${CMAKE_BINARY_DIR}/install-data)
file(MAKE_DIRECTORY ${_ts_install_out})

# ---- The releases, from the package's changelog ----------------------------------------------
# The changelog (Debian's format) is the one list of releases: its newest entry must be the
# project's version, and the metainfo's <releases> is written from it.
set(_ts_changelog ${_ts_install_src}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ts_changelog})
file(STRINGS ${_ts_changelog} _ts_changelog_lines)
set(_ts_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
# A changelog line as XML text.
function(ts_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
set(TS_RELEASES "")
set(_ts_version "")
set(_ts_items "")
set(_ts_item "")
foreach(line IN LISTS _ts_changelog_lines)
  if(line MATCHES "^tattoo-studio \\(([^)]+)\\)")
    set(_ts_version ${CMAKE_MATCH_1})
    set(_ts_items "")
    set(_ts_item "")
  elseif(line MATCHES "^  \\* (.*)$")
    if(_ts_item)
      ts_xml_text(_ts_item "${_ts_item}")
      string(APPEND _ts_items "          <li>${_ts_item}</li>\n")
    endif()
    set(_ts_item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND _ts_item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    if(_ts_item)
      ts_xml_text(_ts_item "${_ts_item}")
      string(APPEND _ts_items "          <li>${_ts_item}</li>\n")
    endif()
    list(FIND _ts_months ${CMAKE_MATCH_2} _ts_month)
    math(EXPR _ts_month "${_ts_month} + 1")
    string(LENGTH "${CMAKE_MATCH_1}" _ts_day_digits)
    set(_ts_day ${CMAKE_MATCH_1})
    if(_ts_day_digits EQUAL 1)
      set(_ts_day 0${_ts_day})
    endif()
    if(_ts_month LESS 10)
      set(_ts_month 0${_ts_month})
    endif()
    set(_ts_date "${CMAKE_MATCH_3}-${_ts_month}-${_ts_day}")
    if(NOT TS_RELEASE_DATE)
      set(TS_RELEASE_DATE ${_ts_date})
      if(NOT _ts_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "platform/desktop/install/changelog: its newest entry is ${_ts_version}, "
                            "the project is ${PROJECT_VERSION} (CMakeLists.txt): add an entry")
      endif()
    endif()
    string(APPEND TS_RELEASES "    <release version=\"${_ts_version}\" date=\"${_ts_date}\">\n"
                              "      <description>\n        <ul>\n${_ts_items}        </ul>\n"
                              "      </description>\n    </release>\n")
    set(_ts_item "")
  endif()
endforeach()
if(NOT TS_RELEASE_DATE)
  message(FATAL_ERROR "platform/desktop/install/changelog: no entry with a signature line")
endif()
string(REGEX REPLACE "\n$" "" TS_RELEASES "${TS_RELEASES}")

# ---- The configured files --------------------------------------------------------------------
configure_file(${_ts_install_src}/tattoo-studio.desktop.in ${_ts_install_out}/${TS_APP_ID}.desktop
               @ONLY)
configure_file(${_ts_install_src}/tattoo-studio.metainfo.xml.in
               ${_ts_install_out}/${TS_APP_ID}.metainfo.xml @ONLY)
configure_file(${_ts_install_src}/tattoo-studio.6.in ${_ts_install_out}/tattoo-studio.6 @ONLY)

# Debian compresses manual pages and changelogs, without a time stamp in the header (-n), so the
# package's bytes depend on its sources only.
find_program(TS_GZIP gzip REQUIRED)
foreach(pair "${_ts_install_out}/tattoo-studio.6|tattoo-studio.6.gz" "${_ts_changelog}|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _ts_in)
  list(GET pair 1 _ts_name)
  execute_process(COMMAND ${TS_GZIP} -9 -n -c ${_ts_in} OUTPUT_FILE ${_ts_install_out}/${_ts_name}
                  RESULT_VARIABLE _ts_gzip_result)
  if(NOT _ts_gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip of ${_ts_in} failed")
  endif()
endforeach()

# ---- What is installed -----------------------------------------------------------------------
install(TARGETS tattoo-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tattoo-studio-window)
  install(TARGETS tattoo-studio-window LIBRARY DESTINATION ${TS_INSTALL_MODULEDIR})
endif()
# The privacy statement beside the assets, where the program looks for its documents.
install(FILES ${CMAKE_SOURCE_DIR}/docs/PRIVACY.md DESTINATION ${CMAKE_INSTALL_DATADIR}/tattoo-studio/docs
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Only the game's files: the generator's sources and checks stay in tools/assets.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${TS_INSTALL_ASSETDIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${_ts_install_out}/${TS_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_ts_install_out}/${TS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256 512)
  install(FILES ${_ts_install_src}/icons/hicolor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TS_APP_ID}.png)
endforeach()
install(FILES ${_ts_install_src}/icons/hicolor-scalable.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TS_APP_ID}.svg)
install(FILES ${_ts_install_out}/tattoo-studio.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_ts_install_out}/changelog.gz ${_ts_install_src}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tattoo-studio)
