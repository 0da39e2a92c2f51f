# Debian packages through CPack (cpack -G DEB in the build directory):
# libtarn0 holds the shared library, libtarn-dev everything a program is
# built with. Both install under /usr; CPack adds the ldconfig calls to the
# runtime package's maintainer scripts because the library lands in /usr/lib.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VENDOR "The Tarn developers")
set(CPACK_PACKAGE_CONTACT "The Tarn developers <tarn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The Tarn runtime and standard library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtarn0)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "libtarn.so.0, which every Tarn program loads at start-up.")
# The C library, the unwinder, zlib and libdw, as the dynamic section names them.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtarn-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "Headers, the static library and the CMake and pkg-config files for building C++20 programs.")
# The archive needs libdw and zlib at link time.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "libtarn0 (= ${PROJECT_VERSION}), libdw-dev, zlib1g-dev, pkgconf | pkg-config")

include(CPack)
