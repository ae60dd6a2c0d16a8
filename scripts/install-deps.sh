#!/bin/sh
# Installs the Debian packages the build and the tests need, only when missing.
set -e
PKGS="cmake ninja-build g++ pkg-config libsqlite3-dev libssl-dev libcurl4-openssl-dev
libboost1.81-dev libboost-url1.81-dev nlohmann-json3-dev libcups2-dev libgtest-dev
libbenchmark-dev chromium xdg-utils clang libclang-rt-14-dev"
missing=""
for p in $PKGS; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
# Node.js may come from elsewhere than Debian (with its own npm): only ask
# for Debian's when the commands are missing.
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "Installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
