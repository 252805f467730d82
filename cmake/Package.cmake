# The Debian package (`make deb`): the component quorva of the install rules, installed for the
# prefix /usr, stripped, with its dependencies worked out from the shared libraries its programs link
# (dpkg-shlibdeps). No maintainer scripts: the packaging system's own triggers refresh the desktop
# database, the icon cache and the man pages, nothing is started or enabled at install, and the
# platform library is private (lib/quorva/lib), so the linker cache needs no refresh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorva)
set(CPACK_PACKAGE_CONTACT "Quorva developers <packages@quorva.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "on-screen keyboard and settings for the Quorva pen tablet")
set(CPACK_PACKAGE_DESCRIPTION "\
Companion software of the Quorva, a notebook computer rebuilt as a pen tablet
whose built-in keyboard is out of reach.
.
Clavora is an agent in the status area with a floating, semi-transparent
on-screen keyboard above every window: modifiers latch until the next key,
caps lock is a shift lock, fn switches the top row between special functions
and F-keys, held keys repeat. Its menu rotates the screen and opens the
settings; it starts at login.
.
The settings application, quorva-settings, shows the Quorva-System pane:
key repeat, delay and transparency of the keyboard, the display orientation,
the SSD and TRIM status and the brightness floor.")
# The install rules write the prefix into the autostart entry, the user unit and the desktop entry,
# and put the autostart entry under /etc: they run for the real prefix, /usr, into a staging DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};quorva;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorva.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs and bundles link the platform library that the package itself carries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# The drawing library and the text engine are loaded when something is first drawn and when text is
# first laid out, where the computed dependencies cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcairo2, libpangocairo-1.0-0")
# The autostart entry is the one file under /etc: a configuration file that dpkg keeps a user's
# changes to, and removes at purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The settings travel between the agent and the pane on the session bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "default-dbus-session-bus | dbus-session-bus")
include(CPack)
