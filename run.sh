#!/bin/sh
# Installs what is missing, builds velmo and starts it in the current
# folder, which holds (or will hold) the centre's database Tavelin.vel.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "velmo: 沒有顯示器 (DISPLAY 未設定), 請在桌面環境中執行." >&2
    exit 2
fi
exec "${VELMO_BUILD_DIR:-$top/build}/app/velmo"
