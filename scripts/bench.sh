#!/bin/sh
# The benchmark on a large centre: builds velmo-bench (optimised, in
# <checkout>/build-bench or $VELMO_BENCH_BUILD_DIR), writes the large
# demonstration centre once for every size asked into a cache folder
# ($VELMO_BENCH_DATA, by default a folder in /tmp), runs the benchmark on a
# copy of each and prints how the processor time grew from the smallest
# size to the largest.
# Usage: scripts/bench.sh [--runs N] [--scales "1 4 16"] [--server]
#   --server: the same on a throwaway PostgreSQL server (scripts/servertest.sh),
#   with four desks working on it at once at the end
# Exit status 0 when every target holds, 1 when one fails.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BENCH_BUILD_DIR:-$top/build-bench}
data=${VELMO_BENCH_DATA:-${TMPDIR:-/tmp}/velmo-bench-data}
export TZ=${TZ:-Asia/Hong_Kong}

scales="1 4 16"
runs=5
server=""
while [ $# -gt 0 ]; do
    case "$1" in
    --scales) scales=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --server) server=1; shift ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--scales \"1 4 16\"]" >&2; exit 2 ;;
    esac
done

# zip -1 is the yardstick of the backup.
if ! command -v zip >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq zip >/dev/null
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target velmo-bench velmo-demo velmo_serverdesk

# On a server: the whole run again inside a throwaway cluster.
if [ -n "$server" ] && [ -z "${VELMO_TEST_SERVER:-}" ]; then
    exec "$top/scripts/servertest.sh" "$0" --runs "$runs" --scales "$scales" --server
fi
serverArgs=""
if [ -n "$server" ]; then
    serverArgs="--desk $build/tests/store/velmo_serverdesk"
fi

# The centre of each size, written once: N times the large centre's
# teachers, students and courses over the same five years.
centre() {
    folder="$data/x$1"
    if [ ! -f "$folder/Tavelin.vel" ]; then
        rm -rf "$folder.part"
        mkdir -p "$folder.part"
        (cd "$folder.part" && "$build/demo/velmo-demo" --large --scale "$1") >&2
        mkdir -p "$folder"
        mv "$folder.part/Tavelin.vel" "$folder/Tavelin.vel"
        rm -rf "$folder.part"
    fi
    echo "$folder/Tavelin.vel"
}

results=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench-results.XXXXXX")
trap 'rm -rf "$results"' EXIT
status=0
smallest=""
largest=""
for scale in $scales; do
    file=$(centre "$scale")
    echo
    echo "== the large centre x$scale =="
    if [ -n "$server" ]; then
        QT_QPA_PLATFORM=offscreen "$build/bench/velmo-bench" --runs "$runs" --scale "$scale" \
            --server "$VELMO_TEST_SERVER" $serverArgs --save "$results/x$scale" "$file" || status=1
    else
        QT_QPA_PLATFORM=offscreen "$build/bench/velmo-bench" --runs "$runs" --scale "$scale" \
            --save "$results/x$scale" "$file" || status=1
    fi
    [ -n "$smallest" ] || smallest=$scale
    largest=$scale
done
if [ "$smallest" != "$largest" ]; then
    echo
    "$build/bench/velmo-bench" --growth "$results/x$smallest" "$results/x$largest" || status=1
fi
echo
echo "load at the end: $(cat /proc/loadavg)"
exit $status
