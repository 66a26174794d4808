# The Debian package of what `cmake --install` installs (app/application/CMakeLists.txt), made by
# `cpack` in the build folder (scripts/package). Installed under /usr: the program in
# /usr/lib/gullyvane, the link /usr/bin/gullyvane, the desktop entry and the icon.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gullyvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quelto)
set(CPACK_PACKAGE_CONTACT "Quelto <support@quelto.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field application for sewer-inspection camera systems")
set(CPACK_PACKAGE_DESCRIPTION "Finds the inspection systems in WiFi range, shows and records their live video,
drives the camera and its accessories, and files photos and videos into the
surveys of projects, which it exchanges with the cloud service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The libraries it links come from dpkg-shlibdeps; our own it finds beside the program ($ORIGIN).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What it loads at run time, which no linker sees: the QML modules of its screens, Qt's multimedia,
# image-format and map plug-ins, the GStreamer elements of its pipelines, OpenSSL for HTTPS, and
# xdg-open for the installer of an update.
set(gv_runtime_packages
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2 qml-module-qtquick-templates2
  qml-module-qtquick-layouts qml-module-qtgraphicaleffects qml-module-qtlocation qml-module-qtpositioning
  qml-module-qtmultimedia qml-module-qtqml-statemachine qml-module-qt-labs-settings
  libqt5multimedia5-plugins libqt5svg5 libqt5location5-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  libssl3 xdg-utils)
list(JOIN gv_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
