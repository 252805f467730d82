# Runs at install time, from quorva_install_configured (Install.cmake), with `template`, `folder` and
# `work` set: writes the template for the prefix of this install and installs it.
set(QUORVA_AGENT_PROGRAM "${CMAKE_INSTALL_PREFIX}/${QUORVA_INSTALL_TREE}/Clavora.app/Contents/MacOS/Clavora")
set(QUORVA_SETTINGS_PROGRAM "${CMAKE_INSTALL_PREFIX}/${QUORVA_INSTALL_BINDIR}/quorva-settings")
if(folder MATCHES "^sysconf/(.*)")
  # As the GNU layout has it: the system's own /etc for the prefix /usr, the prefix's etc for another.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(folder "/etc/${CMAKE_MATCH_1}")
  else()
    set(folder "${CMAKE_INSTALL_PREFIX}/etc/${CMAKE_MATCH_1}")
  endif()
else()
  set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
endif()
get_filename_component(name "${template}" NAME)
# One folder per destination, so that installs to different places never share a written file.
string(MD5 destination "$ENV{DESTDIR}${folder}")
set(written "${work}/${destination}/${name}")
configure_file("${template}" "${written}" @ONLY)
file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${written}")
