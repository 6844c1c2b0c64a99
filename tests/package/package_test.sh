#!/bin/sh
# SPDX-License-Identifier: MIT
# One step of the package tests; tests/CMakeLists.txt runs each step as its own ctest test.
#
#   package_test.sh STEP SOURCE_DIR WORK_DIR
#
# The build-* steps configure, build and install the library without its tests (as `make install`
# does, unoptimised to stay quick) into WORK_DIR/<variant>/prefix; the other steps build and run
# consumers against one of those prefixes. CC, CXX and CMAKE_GENERATOR come from the environment,
# and CMAKE, CTEST and CPACK when the tools on the PATH are not the ones to use.
set -eu
CMAKE=${CMAKE:-cmake}
CTEST=${CTEST:-ctest}
CPACK=${CPACK:-cpack}
step=$1
src=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
consumer=$here/consumer
shared=$work/shared
static=$work/static

fail() {
    echo "package test $step: $*" >&2
    exit 1
}

# Runs a command with its output in a log, shown only if the command fails.
quietly() {
    log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 60 "$log"; fail "failed: $*"; }
}

# build_variant NAME [CMAKE_ARGS...]: configure, build and install into NAME/prefix.
build_variant() {
    dir=$work/$1
    shift
    rm -rf "$dir"
    mkdir -p "$dir"
    quietly "$dir/configure.log" "$CMAKE" -S "$src" -B "$dir/build" -G "$CMAKE_GENERATOR" \
        -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE= \
        -DCMAKE_INSTALL_PREFIX="$dir/prefix" -DTAVIX_REGEX_BUILD_TESTS=OFF "$@"
    quietly "$dir/build.log" "$CMAKE" --build "$dir/build" -j 2
    quietly "$dir/install.log" "$CMAKE" --install "$dir/build"
}

# pkg_config_consumer PREFIX LANGUAGE_FLAGS...: builds and runs a consumer with the compile and
# link flags pkg-config gives for the installed tree under PREFIX.
pkg_config_consumer() {
    prefix=$1
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    export PKG_CONFIG_PATH
    shift
    cflags=$(pkg-config --cflags tavix-regex) || fail "pkg-config finds no tavix-regex"
    case " $cflags " in
    *" -std="*) fail "Cflags choose a language standard: $cflags" ;;
    esac
    version=$(pkg-config --modversion tavix-regex)
    out=$work/$step
    rm -rf "$out"
    mkdir -p "$out"
    case "$1" in
    c)
        quietly "$out/build.log" "$CC" -std=c99 -Wall -Wextra -Wpedantic -Werror "$consumer/main.c" \
            -o "$out/consumer" $cflags $(pkg-config $2 --libs tavix-regex)
        ;;
    *)
        quietly "$out/build.log" "$CXX" "-std=$1" "-DCONSUMER_STD=$2" \
            "-DPACKAGE_VERSION_STRING=\"$version\"" -Wall -Wextra -Wpedantic -Werror \
            "$consumer/main.cpp" -o "$out/consumer" $cflags $(pkg-config --libs tavix-regex)
        ;;
    esac
    LD_LIBRARY_PATH=$prefix/lib "$out/consumer"
}

# cmake_consumer PREFIX: builds the find_package consumer against PREFIX and runs it.
cmake_consumer() {
    out=$work/$step
    rm -rf "$out"
    quietly "$out.log" "$CTEST" --build-and-test "$consumer" "$out" --build-generator "$CMAKE_GENERATOR" \
        --build-options -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_PREFIX_PATH="$1" \
        --test-command consumer
    grep -q "consumer ok" "$out.log" || fail "the consumer did not run"
}

# tool_runs BINDIR: the installed tavix-grep starts without any help from the environment.
tool_runs() {
    version=$(env -u LD_LIBRARY_PATH "$1/tavix-grep" --version) || fail "$1/tavix-grep does not start"
    echo "$version"
    printf 'one\ntwo\n' | env -u LD_LIBRARY_PATH "$1/tavix-grep" -c 'o$' | grep -qx 1 ||
        fail "$1/tavix-grep does not search"
}

# check_deb DEB ROOT: the .deb unpacked into ROOT holds the library, headers, package files, the
# tool and its manual page; the tool starts, and a consumer builds against it through the unpacked .pc file, which
# finds its own prefix.
check_deb() {
    [ -f "$1" ] || fail "no .deb: $1"
    dpkg -x "$1" "$2"
    for f in lib/libtavix_regex.so include/tavix/regex.hpp include/tavix/cregex.hpp bin/tavix-grep \
        lib/pkgconfig/tavix-regex.pc lib/cmake/tavix_regex/tavix_regex-config.cmake \
        share/man/man1/tavix-grep.1; do
        [ -e "$2/usr/$f" ] || fail "$(basename "$1") lacks /usr/$f"
    done
    # Installing or removing the package refreshes the loader's cache.
    dpkg-deb -e "$1" "$2.control"
    grep -qx 'libtavix_regex 0 .*' "$2.control/shlibs" || fail "$(basename "$1") has no shlibs entry"
    grep -q ldconfig "$2.control/postinst" && grep -q ldconfig "$2.control/postrm" ||
        fail "$(basename "$1") does not run ldconfig"
    tool_runs "$2/usr/bin"
    pkg_config_consumer "$2/usr" c++17 201703L
}

# vendoring_parent NAME LIBRARY_BUILD_DIR LIBRARY_FILE [CMAKE_ARGS...]: the parent builds the
# vendored library with its defaults (no tests, examples, tool or install rules of its own),
# installs its application and the library, and runs it from there.
vendoring_parent() {
    out=$work/$1
    lib_build=$out/build/$2
    lib_file=$3
    shift 3
    rm -rf "$out"
    mkdir -p "$out"
    quietly "$out/configure.log" "$CMAKE" -S "$here/parent" -B "$out/build" -G "$CMAKE_GENERATOR" \
        -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE= \
        -DCMAKE_INSTALL_PREFIX="$out/prefix" -DTAVIX_REGEX_SOURCE_DIR="$src" "$@"
    quietly "$out/build.log" "$CMAKE" --build "$out/build" -j 2
    [ -e "$lib_build/$lib_file" ] || fail "$lib_file is not in the library's own build directory"
    for d in tests examples tools; do
        [ ! -e "$lib_build/$d" ] || fail "the vendored library configured its $d"
    done
    quietly "$out/install.log" "$CMAKE" --install "$out/build"
    [ -x "$out/prefix/bin/app" ] || fail "the parent did not install its application"
    [ -f "$out/prefix/lib/cmake/app/app_targets.cmake" ] || fail "the parent's export set was not installed"
    for unwanted in include lib/cmake/tavix_regex lib/pkgconfig bin/tavix-grep; do
        [ ! -e "$out/prefix/$unwanted" ] || fail "the parent installed the library's $unwanted unasked"
    done
    env -u LD_LIBRARY_PATH "$out/prefix/bin/app"
}

case $step in
build-shared)
    build_variant shared -DTAVIX_REGEX_BUILD_EXAMPLES=OFF
    ;;
build-static)
    build_variant static -DBUILD_SHARED_LIBS=OFF -DTAVIX_REGEX_BUILD_EXAMPLES=OFF \
        -DTAVIX_REGEX_BUILD_TOOLS=OFF
    [ -f "$static/prefix/lib/libtavix_regex.a" ] || fail "no static archive installed"
    ! ls "$static/prefix/lib/"libtavix_regex.so* >/dev/null 2>&1 || fail "a static build installed a shared library"
    ;;
exports)
    # What an installed shared library exports: namespace tavix and the C interface, no
    # instantiation of the standard library, no test hook, no writable global of the library's.
    so=$shared/build/libtavix_regex.so
    nm -D --defined-only "$so" | awk '{ print $2, $3 }' > "$work/exports.txt"
    echo "$(wc -l < "$work/exports.txt") exported symbols"
    foreign=$(awk '{ print $2 }' "$work/exports.txt" |
        grep -vE '^(_ZN[KRO]*5tavix|_ZZN[K]?5tavix|_ZGVZ?N[K]?5tavix|_ZT[VISTCHW]N5tavix|_ZT[hvc].*N[K]?5tavix|reg[a-z]+[AW]$)' || true)
    [ -z "$foreign" ] || fail "exports symbols outside the library's namespace: $(echo "$foreign" | c++filt | head -n 5)"
    ! grep -q testing_only "$work/exports.txt" || fail "the installed library exports test hooks"
    writable=$(awk '$1 == "B" { print $2 }' "$work/exports.txt")
    [ -z "$writable" ] || fail "exports writable globals: $(echo "$writable" | c++filt)"
    ;;
pkg-config-c++17)
    pkg_config_consumer "$shared/prefix" c++17 201703L
    ;;
pkg-config-c++20)
    pkg_config_consumer "$shared/prefix" c++20 202002L
    ;;
pkg-config-c)
    pkg_config_consumer "$shared/prefix" c ""
    ;;
pkg-config-static-c)
    # A C program linking the archive needs the C++ runtime: Libs.private must name it.
    pkg_config_consumer "$static/prefix" c --static
    ;;
cmake-shared)
    cmake_consumer "$shared/prefix"
    ;;
cmake-static)
    cmake_consumer "$static/prefix"
    ;;
installed-tool)
    # The tool carries the library's objects: it needs no libtavix_regex, and no RUNPATH that
    # the loader would search for libc first at every start.
    ! readelf -d "$shared/prefix/bin/tavix-grep" | grep -q 'NEEDED.*libtavix_regex' ||
        fail "tavix-grep needs the shared library"
    ! readelf -d "$shared/prefix/bin/tavix-grep" | grep -q 'R.*PATH' ||
        fail "tavix-grep has a library search path"
    tool_runs "$shared/prefix/bin"
    ;;
deb)
    out=$work/deb-package
    rm -rf "$out"
    quietly "$out.log" "$CPACK" -G DEB --config "$shared/build/CPackConfig.cmake" -B "$out"
    check_deb "$out"/*.deb "$out/root"
    ;;
release-packages)
    # What `make package` left in build-release/packages/.
    packages=$src/build-release/packages
    rm -rf "$work"
    mkdir -p "$work"
    check_deb "$packages"/*.deb "$work/root"
    tarball=$(ls "$packages"/*.tar.gz)
    tar tzf "$tarball" > "$work/source-files.txt"
    top=$(basename "$tarball" .tar.gz)
    for f in CMakeLists.txt Makefile include/tavix/regex.hpp src/regex.cpp tests/CMakeLists.txt; do
        grep -qx "$top/$f" "$work/source-files.txt" || fail "$(basename "$tarball") lacks $f"
    done
    ! grep -qE "^$top/(build[^/]*|\.git)/" "$work/source-files.txt" || fail "$(basename "$tarball") holds build trees"
    # In a checkout, the tarball holds every file under version control.
    if git -C "$src" ls-files > "$work/tracked-files.txt" 2>/dev/null; then
        sed -n "s|^$top/||p" "$work/source-files.txt" | sort > "$work/packed-files.txt"
        missing=$(sort "$work/tracked-files.txt" | comm -23 - "$work/packed-files.txt")
        [ -z "$missing" ] || fail "$(basename "$tarball") lacks tracked files: $(echo "$missing" | head -n 5)"
    fi
    echo "release packages ok: $(basename "$packages"/*.deb) $(basename "$tarball")"
    ;;
add-subdirectory)
    vendoring_parent subdir tavix_regex libtavix_regex.so
    [ -e "$out/prefix/lib/libtavix_regex.so.0" ] || fail "the parent did not install the library"
    ;;
fetchcontent-static)
    # The parent's BUILD_SHARED_LIBS=OFF reaches the vendored library: the application carries
    # the archive and needs no library at run time.
    vendoring_parent fetchcontent _deps/tavix_regex-build libtavix_regex.a -DPARENT_USES_FETCHCONTENT=ON \
        -DBUILD_SHARED_LIBS=OFF
    ! ls "$out/build/_deps/tavix_regex-build/"libtavix_regex.so* >/dev/null 2>&1 ||
        fail "the vendored library was built shared"
    ! readelf -d "$out/prefix/bin/app" | grep -q 'NEEDED.*libtavix_regex' ||
        fail "the application needs a shared library"
    ;;
*)
    fail "unknown step"
    ;;
esac
