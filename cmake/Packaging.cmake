# The Debian package: `cpack -G DEB` in a Release build directory gives zorvane_<version>_<arch>.deb
# with every installed program and file under /usr.
set(CPACK_PACKAGE_NAME zorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Workbench for building and evaluating a classifier of spam images")
set(CPACK_PACKAGE_DESCRIPTION
    "Loads a labelled folder of images, extracts colour and gradient features, trains boosting\n\
trees and reports accuracy and cross-validation figures; zorvane-samples writes a demo set.")
set(CPACK_PACKAGE_CONTACT "Zorvane maintainers <maintainers@zorvane.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Runtime libraries are found by dpkg-shlibdeps; the fonts and photographs that zorvane-samples
# paints with are data, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's icons are SVG, drawn by Qt's SVG plugin, which no library links. The text
# feature kind reads images with Tesseract; its English data is a file, not a library.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5svg5, libtesseract5, tesseract-ocr-eng")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-liberation2, fonts-freefont-ttf, fonts-urw-base35, "
    "plasma-workspace-wallpapers, lomiri-wallpapers-16.04, lomiri-wallpapers-20.04, "
    "ukui-wallpapers, gnome-backgrounds, mate-backgrounds, lxqt-themes, xfdesktop4-data, "
    "lxde-common, sway-backgrounds")
include(CPack)
