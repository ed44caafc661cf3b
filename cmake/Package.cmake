# The Debian package: `cmake --build --preset release --target package` writes
# tattoo-studio_<version>_<arch>.deb in the build folder, from the install rules
# (cmake/Install.cmake). The version is the project's (CMakeLists.txt); the dependencies are
# computed by dpkg-shlibdeps from the libraries the program and its window module link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tattoo-studio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tattoo Studio developers")
set(CPACK_PACKAGE_CONTACT "Tattoo Studio developers <${TS_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "children's tattoo-art and dress-up game")
# Lines of at most 80 characters, as Debian asks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A child picks a body area and a design from a picture book, traces the\n"
       "outline dot to dot, transfers it with sheets, a towel and a pen, colours it\n"
       "and saves a picture. A second activity dresses a girl from a wardrobe.\n"
       "Every finished tattoo and dress-up photo is kept in a gallery, and the\n"
       "grown-ups' settings are behind a parental gate.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageLayout.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TS_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libEGL opens its vendor's driver at run time, which no linked library names: Mesa's drivers
# draw the window and the headless driver's shots on a machine without a GPU driver of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# The package's own folders only: /usr and its standard folders belong to the system.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
