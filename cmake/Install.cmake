# Install rules. `cmake --install <build> --prefix P --component quorva` (what `make install` runs, and
# what the package is made from) lays out:
#   P/bin/                              the settings host and the user tools, with their man pages
#   P/lib/quorva/                       Clavora.app, Quorva-System.prefPane and lib/, the platform
#                                       library and the live backend's module: laid out as the build
#                                       tree is
#   P/lib/systemd/user/clavora.service  P/lib/udev/rules.d/70-quorva-uinput.rules
#   P/share/applications/quorva-settings.desktop, P/share/icons/hicolor/scalable/apps/
#   /etc/xdg/autostart/clavora.desktop  (P/etc/xdg/autostart when P is not /usr)
# The component vm-tools holds the virtual machine's programs. The programs find their parts from
# where they lie (platform/foundation/ProductLayout.h); only the files that name a path are written
# at install time, for the prefix of that install.
set(QUORVA_INSTALL_BINDIR bin)
set(QUORVA_INSTALL_TREE lib/quorva)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

set(QUORVA_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${QUORVA_MAN_DIR})
set(QUORVA_SHARED_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# quorva_install_man_page(<name.1> <component> SOURCE <file> | COMMAND <...> DEPENDS <...>): the page,
# copied from the file or written into QUORVA_MAN_DIR/<name.1> by the command, compressed, into
# share/man/man1.
function(quorva_install_man_page name component)
  cmake_parse_arguments(PARSE_ARGV 2 page "" "SOURCE" "COMMAND;DEPENDS")
  set(written ${QUORVA_MAN_DIR}/${name})
  if(page_SOURCE)
    set(page_COMMAND ${CMAKE_COMMAND} -E copy ${page_SOURCE} ${written})
    set(page_DEPENDS ${page_SOURCE})
  endif()
  add_custom_command(OUTPUT ${written}.gz
    COMMAND ${page_COMMAND}
    COMMAND ${GZIP} -9nf ${written}
    DEPENDS ${page_DEPENDS}
    COMMENT "Writing the man page ${name}"
    VERBATIM)
  add_custom_target(${name}-man ALL DEPENDS ${written}.gz)
  install(FILES ${written}.gz DESTINATION share/man/man1 COMPONENT ${component})
endfunction()

# quorva_install_program(<target> <component> <summary>): the program into bin, and its man page made
# from its --help and --version, with the summary as the page's one-line description.
function(quorva_install_program target component summary)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${QUORVA_INSTALL_TREE}/lib")
  install(TARGETS ${target} RUNTIME DESTINATION ${QUORVA_INSTALL_BINDIR} COMPONENT ${component})
  # Leak checks off: a sanitised build runs the program too.
  quorva_install_man_page(${target}.1 ${component}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN} --no-info --section=1 --source=Quorva --name=${summary}
                        --output=${QUORVA_MAN_DIR}/${target}.1 $<TARGET_FILE:${target}>
    DEPENDS ${target})
endfunction()

# quorva_install_bundle(<target> <bundle dir>): the bundle into lib/quorva; its code finds the
# platform library in lib/ beside the bundle.
function(quorva_install_bundle target bundle)
  get_filename_component(name ${bundle} NAME)
  set(contents ${QUORVA_INSTALL_TREE}/${name}/Contents)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../../../lib")
  install(TARGETS ${target}
    RUNTIME DESTINATION ${contents}/MacOS COMPONENT quorva
    LIBRARY DESTINATION ${contents}/MacOS COMPONENT quorva PERMISSIONS ${QUORVA_SHARED_LIBRARY_PERMISSIONS})
  install(FILES ${bundle}/Contents/Info.plist DESTINATION ${contents} COMPONENT quorva)
  install(DIRECTORY ${bundle}/Contents/Resources DESTINATION ${contents} COMPONENT quorva)
endfunction()

# quorva_install_configured(<template> <folder>): the template with @QUORVA_AGENT_PROGRAM@ and
# @QUORVA_SETTINGS_PROGRAM@ filled in for the prefix of the install, into <folder> under the prefix,
# or, for "sysconf/<folder>", under the system configuration folder (/etc for the prefix /usr).
function(quorva_install_configured template folder)
  install(CODE "
    set(template \"${template}\")
    set(folder \"${folder}\")
    set(work \"${CMAKE_BINARY_DIR}/install-configured\")
    set(QUORVA_INSTALL_BINDIR \"${QUORVA_INSTALL_BINDIR}\")
    set(QUORVA_INSTALL_TREE \"${QUORVA_INSTALL_TREE}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/InstallConfigured.cmake\")"
    COMPONENT quorva)
endfunction()

# --- the rest; the programs, the bundles and the platform library are installed where they are built
quorva_install_configured(${CMAKE_SOURCE_DIR}/resources/autostart/clavora.desktop sysconf/xdg/autostart)
quorva_install_configured(${CMAKE_SOURCE_DIR}/resources/systemd/clavora.service lib/systemd/user)
quorva_install_configured(${CMAKE_SOURCE_DIR}/resources/applications/quorva-settings.desktop share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/70-quorva-uinput.rules DESTINATION lib/udev/rules.d COMPONENT quorva)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/quorva-settings.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT quorva)
quorva_install_man_page(Clavora.1 quorva SOURCE ${CMAKE_SOURCE_DIR}/resources/man/Clavora.1)
set(docs ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${docs}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${docs}/changelog
  COMMAND ${GZIP} -9nf ${docs}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(quorva-changelog ALL DEPENDS ${docs}/changelog.gz)
install(FILES ${docs}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/quorva COMPONENT quorva)
