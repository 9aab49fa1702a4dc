# What `cmake --install` puts where, under any prefix and DESTDIR.
#
# The host finds its plug-in, the run-time libraries and the sample installation beside its
# own executable, as in the build tree's bin/. Installed, they all stay together in one
# private folder, libexec/baseinfo-host/, and bin/baseinfo-host is a relative link to the program
# there: the program reads its real place from /proc/self/exe, so a copy started through the
# link, from any folder and with any environment, finds everything. The libraries find each
# other through their run path $ORIGIN.
include(GNUInstallDirs)

set(BASEINFO_PACKAGE_NAME baseinfo-host)
set(BASEINFO_INSTALL_HOME ${CMAKE_INSTALL_LIBEXECDIR}/${BASEINFO_PACKAGE_NAME})
set(BASEINFO_INSTALL_SAMPLES ${CMAKE_INSTALL_DATADIR}/${BASEINFO_PACKAGE_NAME}/Samples)
set(BASEINFO_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/${BASEINFO_PACKAGE_NAME})
# The component id the software centres know the program by.
set(BASEINFO_APPSTREAM_ID org.baseinfo.host)
# The day this version was released, for the metainfo and the package's change log, and who
# answers for the package.
set(BASEINFO_RELEASE_DATE 2027-01-04)
set(BASEINFO_MAINTAINER "BaseInfo developers <baseinfo@example.org>")
string(HEX "${BASEINFO_DOCUMENT_ID}" BASEINFO_DOCUMENT_ID_HEX)

# --- The program, its plug-in and every library they load: each shared library of the
# source folders (not those of the tests and benchmarks).
baseinfo_collect_targets(${PROJECT_SOURCE_DIR} _targets)
set(_libraries)
foreach(target IN LISTS _targets)
  get_target_property(type ${target} TYPE)
  get_target_property(folder ${target} SOURCE_DIR)
  if(type MATCHES "^(SHARED|MODULE)_LIBRARY$"
     AND NOT folder MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
    list(APPEND _libraries ${target})
  endif()
endforeach()
install(TARGETS baseinfo-host ${_libraries}
  RUNTIME DESTINATION ${BASEINFO_INSTALL_HOME}
  LIBRARY DESTINATION ${BASEINFO_INSTALL_HOME})
# A library that calls nothing of the C library directly would not name it, and a library
# that does not is refused by Debian's checks; the linker drops it by default (as-needed).
foreach(library IN LISTS _libraries)
  target_link_options(${library} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
endforeach()

if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
  message(FATAL_ERROR "the install rules need CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBEXECDIR "
                      "relative to the prefix")
endif()
file(RELATIVE_PATH _host_link_target /prefix/${CMAKE_INSTALL_BINDIR}
  /prefix/${BASEINFO_INSTALL_HOME}/baseinfo-host)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ${_host_link_target} ${CMAKE_BINARY_DIR}/install/baseinfo-host SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/baseinfo-host DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- The sample installation beside the program, as the build makes it in bin/.
install(FILES ${BASEINFO_BIN_DIR}/ModIndex.INI DESTINATION ${BASEINFO_INSTALL_HOME})
install(FILES ${BASEINFO_BIN_DIR}/Conf/GlobalOption.Ini ${BASEINFO_BIN_DIR}/Conf/Wizard.Ini
              ${BASEINFO_BIN_DIR}/Conf/TollCharge.Data
  DESTINATION ${BASEINFO_INSTALL_HOME}/Conf)
install(FILES ${BASEINFO_BIN_DIR}/Conf/BaseInfo/Info.Data
              ${BASEINFO_BIN_DIR}/Conf/BaseInfo/GroupInfo.Data
  DESTINATION ${BASEINFO_INSTALL_HOME}/Conf/BaseInfo)
install(FILES ${BASEINFO_BIN_DIR}/Templates/公路工程编制说明.rtf
  DESTINATION ${BASEINFO_INSTALL_HOME}/Templates)

# --- The sample documents and the descriptions they are made from (for `new`).
set(_sample_sources ${PROJECT_SOURCE_DIR}/app/sample/documents)
install(FILES ${BASEINFO_BIN_DIR}/Samples/Sample.db ${BASEINFO_BIN_DIR}/Samples/SampleGroup.db
              ${_sample_sources}/Sample.json ${_sample_sources}/SampleGroup.json
              ${_sample_sources}/公路工程编制说明.rtf ${_sample_sources}/README.md
  DESTINATION ${BASEINFO_INSTALL_SAMPLES})

# --- The desktop: the entry, its icon, the documents' MIME type and the AppStream metadata.
set(_desktop ${PROJECT_SOURCE_DIR}/app/desktop)
configure_file(${_desktop}/baseinfo-host.desktop.in ${CMAKE_BINARY_DIR}/install/baseinfo-host.desktop
  @ONLY)
configure_file(${_desktop}/baseinfo-host.mime.xml.in
  ${CMAKE_BINARY_DIR}/install/${BASEINFO_PACKAGE_NAME}.xml @ONLY)
configure_file(${_desktop}/baseinfo-host.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/install/${BASEINFO_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/baseinfo-host.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_desktop}/baseinfo-host.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/install/${BASEINFO_PACKAGE_NAME}.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_BINARY_DIR}/install/${BASEINFO_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Installed straight into a prefix (not staged into a DESTDIR for a package, whose system
# runs these itself), the desktop's caches learn the documents' type and the entry.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(_data \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    find_program(_update_mime update-mime-database)
    find_program(_update_desktop update-desktop-database)
    if(_update_mime)
      execute_process(COMMAND \${_update_mime} \"\${_data}/mime\" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(_update_desktop)
      execute_process(COMMAND \${_update_desktop} \"\${_data}/applications\"
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()")

# --- The manual page and the bash completion, made from the command table (tools/hostdocs).
install(FILES ${CMAKE_BINARY_DIR}/tools/hostdocs/baseinfo-host.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/tools/hostdocs/baseinfo-host.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME baseinfo-host)

# --- The copyright and the change log, where Debian looks for them.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/install/changelog
  @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/install/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/install/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/install/changelog
  COMMENT "Change log for the package"
  VERBATIM)
add_custom_target(install_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/install/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
  DESTINATION ${BASEINFO_INSTALL_DOC})

# --- `cmake --build build --target uninstall` removes what the last install put down, as
# listed in install_manifest.txt (with the same DESTDIR), and the folders it leaves empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the installed files"
  VERBATIM)
