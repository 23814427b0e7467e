#!/bin/sh
# The benchmark on a large centre: builds velmo-bench (optimised, in
# <checkout>/build-bench or $VELMO_BENCH_BUILD_DIR), writes the large
# demonstration centre once into a cache folder ($VELMO_BENCH_DATA, by
# default a folder in /tmp) and runs the benchmark on a copy of it.
# Usage: scripts/bench.sh [--runs N]
# Exit status 0 when every target holds, 1 when one fails.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BENCH_BUILD_DIR:-$top/build-bench}
data=${VELMO_BENCH_DATA:-${TMPDIR:-/tmp}/velmo-bench-data}
export TZ=${TZ:-Asia/Hong_Kong}

# zip -1 is the yardstick of the backup.
if ! command -v zip >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq zip >/dev/null
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target velmo-bench velmo-demo

if [ ! -f "$data/Tavelin.vel" ]; then
    mkdir -p "$data.part"
    rm -f "$data.part/Tavelin.vel"
    (cd "$data.part" && "$build/demo/velmo-demo" --large)
    mkdir -p "$data"
    mv "$data.part/Tavelin.vel" "$data/Tavelin.vel"
    rmdir "$data.part"
fi

QT_QPA_PLATFORM=offscreen exec "$build/bench/velmo-bench" "$@" "$data/Tavelin.vel"
