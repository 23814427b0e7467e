#!/bin/sh
# Makes the user guide's pictures: starts velmo under Xvfb on a fresh
# demonstration centre, opens the main windows with their keys as a user
# would, and captures each one into docs/images/.
# Usage: scripts/screenshots.sh   (after ./run.sh or ./test.sh has built it)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$top/build}
out=$top/docs/images
display=:${VELMO_SHOT_DISPLAY:-121}

for p in xvfb imagemagick xdotool; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
        sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$p" >/dev/null
    }
done

work=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out" "$work/run"
chmod 700 "$work/run"
Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display XDG_RUNTIME_DIR=$work/run TZ=${TZ:-Asia/Hong_Kong}
cd "$work"
"$build/demo/velmo-demo" >/dev/null
"$build/app/velmo" &
app=$!
sleep 3

main=$(xdotool search --sync --name '補習社管理系統' | head -1)
press() { xdotool windowfocus --sync "$main" 2>/dev/null || true; xdotool key "$1"; sleep 2; }
shot() { import -window root "$out/$1.png"; }
back() { xdotool key Escape; sleep 1; }

# Clicks at (x, y) inside the window whose caption is $1.
clickin() {
    w=$(xdotool search --name "$1" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1; sleep 1
}
# Double-clicks the data row $1 (1, 2, ...) of a maximized chooser list.
chooserow() { xdotool mousemove 100 $((47 + 20 * $1)) click --repeat 2 --delay 80 1; sleep 2; }
# Gives the keyboard back to the window whose caption is $1 (there is no
# window manager to do it when a chooser closes).
focuson() { xdotool windowfocus --sync "$(xdotool search --name "$1" | head -1)"; }

# The enrolment and lesson windows are shown at work, not empty.
fill() {
    case $1 in
    enroll) clickin 課堂登記表格 496 88; chooserow 3; focuson 課堂登記表格 ;;
    studentenroll) clickin 學生登記表格 280 88; chooserow 2; focuson 學生登記表格 ;;
    classschedule) clickin 教師授課表 299 22; chooserow 1; focuson 教師授課表 ;;
    attendance)
        clickin 上課登記表格 580 75; chooserow 1
        clickin 上課登記表格 672 393   # 自動加入登記學生
        clickin 上課登記表格 617 308   # 缺席, then the second student
        clickin 上課登記表格 100 290
        clickin 上課登記表格 617 340   # 請假, then the fourth student
        clickin 上課登記表格 100 338
        clickin 上課登記表格 617 276   # back to 出席
        focuson 上課登記表格 ;;
    esac
}

shot main
for pair in F2:teachers F3:students F4:courses F5:studentenroll F6:enroll F7:classschedule \
            F8:attendance F9:reports F10:backup; do
    key=${pair%%:*}; name=${pair#*:}
    press "$key"
    # The summary report window shows the course report from January on.
    [ "$name" = reports ] && { xdotool key Tab; for i in 1 2 3 4 5 6 7 8 9 10 11; do xdotool key Down; done; xdotool key F2; sleep 1; }
    fill "$name"
    shot "$name"
    back
done
echo "screenshots written to $out"
