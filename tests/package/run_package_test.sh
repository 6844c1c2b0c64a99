#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix, then builds and runs a small consumer against
# it twice: through find_package(tavix_regex) and through pkg-config.
set -eu
build_dir=$1
consumer_src=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

cmake -S "$consumer_src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH=$prefix/lib "$work/cmake-build/consumer"

PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
# The .pc file records the prefix given at configure time; point it at the scratch prefix.
sed "s|^prefix=.*|prefix=$prefix|" "$prefix/lib/pkgconfig/tavix-regex.pc" > "$work/tavix-regex.pc"
PKG_CONFIG_PATH=$work
${CXX:-c++} "$consumer_src/main.cpp" -o "$work/pkg-consumer" $(pkg-config --cflags --libs tavix-regex)
LD_LIBRARY_PATH=$prefix/lib "$work/pkg-consumer"
echo "package consumer: cmake and pkg-config builds ran"
