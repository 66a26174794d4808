# The Debian package of what `cmake --install` installs (app/application/CMakeLists.txt), made by
# `cpack` in the build folder (scripts/package). Installed under /usr: the program in
# /usr/lib/gullyvane (our libraries in its lib/), the start script /usr/bin/gullyvane, the vendor's
# /etc/gullyvane/config.ini, the desktop entry and the icon.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gullyvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quelto)
set(CPACK_PACKAGE_CONTACT "Quelto <support@quelto.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field application for sewer-inspection camera systems")
# Lines of at most 80 columns (lintian counts them with the leading space).
set(CPACK_PACKAGE_DESCRIPTION "Finds the inspection systems in Wi-Fi range, shows and records their
live video, drives the camera and its accessories, and files photos and
videos into the surveys of projects, which it exchanges with the cloud
service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The libraries it links come from dpkg-shlibdeps; our own it finds in lib/ beside the program
# ($ORIGIN/lib), so no ldconfig runs for them and the package has no maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What it loads at run time, which no linker sees: the QML modules its screens import, Qt's positioning,
# image-format and map plug-ins, the GStreamer elements of its pipelines, OpenSSL for HTTPS, and
# xdg-open for the installer of an update. Not Qt Multimedia's plug-ins: its video reaches the screen
# through a surface of its own and its player is its own GStreamer pipeline, so no media service or
# audio plug-in of Qt's is ever loaded. tst_installedpackage holds this list to what the QML imports
# and to what the installed program loads.
set(gv_runtime_packages
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-templates2
  qml-module-qtlocation qml-module-qtpositioning qml-module-qtmultimedia
  libqt5positioning5-plugins libqt5svg5 libqt5location5-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  libssl3 xdg-utils)
list(JOIN gv_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Services it talks to over D-Bus, without which it still starts: NetworkManager joins the systems'
# WiFi, GeoClue gives the tablet's position, a Secret Service keeps the cloud login. A fleet with a
# network stack of its own installs without them (apt-get install --no-install-recommends).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "network-manager, geoclue-2.0, gnome-keyring | keepassxc")

# The vendor's config.ini is the administrator's: an upgrade keeps their edits.
file(WRITE ${CMAKE_BINARY_DIR}/package-control/conffiles "/etc/gullyvane/config.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package-control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# lintian (scripts/package runs it) finds no error and no warning; the tags it accepts are overridden in
# the package, each with its reason (app/application/package/lintian-overrides).

include(CPack)
