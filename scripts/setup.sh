#!/bin/sh
# Installs the Debian packages velmo needs when they are missing, then
# configures and builds it in <checkout>/build (or $VELMO_BUILD_DIR).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$top/build}

packages="g++ cmake ninja-build pkg-config qt6-base-dev libsqlite3-dev libsqlitecpp-dev
libxlsxwriter-dev libarchive-dev fonts-arphic-uming fonts-noto-cjk fonts-urw-base35
xvfb unzip qt6-translations-l10n dpkg-dev zlib1g-dev python3 libpq-dev libcurl4-openssl-dev
qtkeychain-qt6-dev python3-aiosmtpd python3-openpyxl libsodium-dev qt6-charts-dev libqt6opengl6-dev
openssl libqrencode-dev zbar-tools mold"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "velmo: installing$missing"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

cmake -S "$top" -B "$build" -G Ninja ${VELMO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
