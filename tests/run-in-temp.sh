#!/bin/sh
# Runs one test executable in a fresh temporary current folder with its own
# runtime folder and configuration folder, and removes them afterwards.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmo-test.XXXXXX") || exit 1
mkdir -p "$dir/work" "$dir/run" "$dir/config"
chmod 700 "$dir/run"
cd "$dir/work" || exit 1
XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" "$@"
rc=$?
cd / && rm -rf "$dir"
exit $rc
