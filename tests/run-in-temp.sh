#!/bin/sh
# Runs one test executable in a fresh temporary current folder with its own
# runtime folder, and removes both afterwards.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmo-test.XXXXXX") || exit 1
mkdir -p "$dir/work" "$dir/run"
chmod 700 "$dir/run"
cd "$dir/work" || exit 1
XDG_RUNTIME_DIR="$dir/run" "$@"
rc=$?
cd / && rm -rf "$dir"
exit $rc
