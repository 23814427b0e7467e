#!/bin/sh
# Installs what is missing, builds velmo and runs every test; ends with
# CTest's summary.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
cd "${VELMO_BUILD_DIR:-$top/build}"
exec ctest --output-on-failure -j2
