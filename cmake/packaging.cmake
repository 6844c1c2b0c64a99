# SPDX-License-Identifier: MIT
# Release packages through CPack: `cpack` in a build tree gives a .deb of what `cmake --install`
# installs (library, headers, package files, tavix-grep and its manual page when there is one),
# `cpack --config CPackSourceConfig.cmake` a source tarball. `make package` builds both from a
# release tree without the tests.
set(CPACK_PACKAGE_NAME tavix-regex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tavix regex developers")
set(CPACK_PACKAGE_CONTACT "tavix regex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "C++17 regular-expression library with Perl, POSIX and literal syntaxes, and tavix-grep")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)  # installed under /usr, the generator's default prefix
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
# A shlibs file for packages built against this one, and the trigger that refreshes the loader's
# cache when the library is installed or removed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION})
# Build trees (build, build-asan, build-fuzz, ...), version control and editor leftovers.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/_CPack_Packages/" "~$")
include(CPack)
