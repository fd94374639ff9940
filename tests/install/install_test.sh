#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds a consumer project against it twice:
# with find_package, and with pkg-config.
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
expected="443 items; parOperationCode: |en|unlock parameter|de|Freigabecode|fr|code operation|es|Freigabecode|it|Modo operativo|nl|startcode"

cmake -S "$source/tests/install/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release > "$work/configure.log"
cmake --build "$work/cmake" > "$work/build.log"
got=$("$work/cmake/consumer")
[ "$got" = "$expected" ] || { echo "find_package consumer printed: $got"; exit 1; }

pc_dir=$(dirname "$(find "$prefix" -name ddc.pc)")
export PKG_CONFIG_PATH=$pc_dir
component=$(pkg-config --variable=component ddc)
[ -f "$component" ] || { echo "pkg-config names no installed component: $component"; exit 1; }
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/pc-consumer" "$source/tests/install/consumer/consumer.cpp" \
  -DDDC_COMPONENT="\"$component\"" $(pkg-config --cflags --libs ddc)
got=$("$work/pc-consumer")
[ "$got" = "$expected" ] || { echo "pkg-config consumer printed: $got"; exit 1; }

for file in bin/ddc share/bash-completion/completions/ddc share/man/man1/ddc.1 share/doc/ddc/README.md \
  share/doc/ddc/LICENSE; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
"$prefix/bin/ddc" identity > /dev/null
echo "installed and consumed"
