#!/usr/bin/env bash
# Builds the Debian packages and checks what they hold and what they depend on.
set -euo pipefail
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" > cpack.log)

runtime=$(ls "$work"/ddc_*.deb)
development=$(ls "$work"/ddc-dev_*.deb)
contains() {  # package, path
  dpkg-deb -c "$1" | awk '{print $6}' | grep -qx "./usr/$2" || { echo "$(basename "$1") lacks /usr/$2"; exit 1; }
}
contains "$runtime" bin/ddc
contains "$runtime" "$(dpkg-deb -c "$runtime" | awk '{print $6}' | grep -o 'lib/.*ddc/DDCKQT_HX7100102.so$')"
contains "$runtime" share/bash-completion/completions/ddc
contains "$runtime" share/man/man1/ddc.1
contains "$runtime" share/doc/ddc/LICENSE
contains "$development" include/ddc/IDDDataModel.h
contains "$development" include/ddc/refhost/host/reference_host.h
contains "$development" "$(dpkg-deb -c "$development" | awk '{print $6}' | grep -o 'lib/.*cmake/ddc/ddcConfig.cmake$')"
contains "$development" "$(dpkg-deb -c "$development" | awk '{print $6}' | grep -o 'lib/.*pkgconfig/ddc.pc$')"
if dpkg-deb -c "$runtime" | grep -q 'include/'; then echo "the runtime package carries headers"; exit 1; fi

depends=$(dpkg-deb -f "$runtime" Depends)
for library in libc6 libstdc++6 libgcc-s1 libcpp-httplib zlib1g; do
  [[ $depends == *"$library"* ]] || { echo "ddc does not depend on $library: $depends"; exit 1; }
done
[[ $(dpkg-deb -f "$development" Depends) == *"ddc (="* ]] || { echo "ddc-dev does not depend on ddc"; exit 1; }
# Nothing registers itself on installation: the only maintainer scripts refresh the loader cache.
for package in "$runtime" "$development"; do
  control=$work/control-$(basename "$package")
  dpkg-deb -e "$package" "$control"
  for script in preinst postinst prerm postrm; do
    [ -f "$control/$script" ] || continue
    if grep -vE '^(#!/bin/sh|set -e|if \[ "\$1" = "(configure|remove)" \]; then|[[:space:]]*ldconfig|fi|)$' \
        "$control/$script"; then
      echo "$(basename "$package") $script does more than refresh the loader cache"; exit 1
    fi
  done
done
echo "packages: $(basename "$runtime") $(basename "$development"); depends: $depends"
