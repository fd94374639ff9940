#!/usr/bin/env bash
# Installs the Debian packages of the named sets, only those that are missing.
# Usage: bootstrap.sh SET...
#   build    the component, the host and the ddc tool
#   test     the tests: GoogleTest, tshark for the capture test, Chromium and Selenium for the
#            browser test, poppler-utils to look at the report's PDF, the Debian packaging tools
#            for the package test
#   clang    the sanitizer and fuzzer build
#   bench    the benchmarks
#   package  the Debian packages
set -euo pipefail

declare -A sets=(
  [build]="cmake make g++ pkgconf nlohmann-json3-dev libcli11-dev libasio-dev libcpp-httplib-dev zlib1g-dev libssl-dev"
  [test]="googletest libgtest-dev libgmock-dev tshark chromium chromium-driver python3-selenium poppler-utils dpkg-dev file openssl"
  [clang]="clang libclang-rt-14-dev"
  [bench]="libbenchmark-dev"
  [package]="dpkg-dev file"
)

missing=()
for set in "$@"; do
  [ -n "${sets[$set]:-}" ] || { echo "bootstrap: no package set '$set' (${!sets[*]})" >&2; exit 2; }
  for p in ${sets[$set]}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
