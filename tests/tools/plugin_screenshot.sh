#!/usr/bin/env bash
# Takes a picture of the plug-in's page panel as nphost, our browser stand-in, shows it: the magenta
# page with the embed, on a virtual X display, with the real program running so the panel is live.
# Builds nothing.
#
#   tests/tools/plugin_screenshot.sh [output.png] [build folder]
#
# Everything runs in a private world (library, message bus, registry) that is removed afterwards;
# the program the plug-in starts is stopped before the script ends.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$root/build/screenshots/plugin.png}
build=${2:-$root/build}
for f in "$build/bin/nphost" "$build/lib/NPtunewr.so" "$build/bin/tunewright"; do
  [ -e "$f" ] || { echo "plugin_screenshot: $f is missing; build it first" >&2; exit 2; }
done
command -v Xvfb >/dev/null && command -v import >/dev/null || {
  echo "plugin_screenshot: needs Xvfb and ImageMagick's import" >&2
  exit 2
}
mkdir -p "$(dirname "$out")"

world=$(mktemp -d)
xvfb_pid=
main_pid=
cleanup() {
  if [ -n "$main_pid" ] && kill "$main_pid" 2>/dev/null; then
    for _ in $(seq 1 100); do
      kill -0 "$main_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$world" || true
}
trap cleanup EXIT

mkdir -p "$world/runtime" "$world/cache"
chmod 700 "$world/runtime"
export XDG_RUNTIME_DIR=$world/runtime XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data
export TUNEWRIGHT_HOME=$world/home TUNEWRIGHT_REGISTRY=$world/registry TUNEWRIGHT_TRACE=$world/trace
export TUNEWRIGHT_DIALOGS=$world/dialogs TUNEWRIGHT_AUDIO_FILE=$world/out.wav
export QT_QPA_PLATFORM=offscreen  # the program stays off the picture; the plug-in uses X regardless

key='HKEY_CLASSES_ROOT\\Tunewright.Document\\Shell\\Open\\Command'
printf 'TWREG 1\nK\t%s\nV\t%s\t\tS\t"%s" "P%%1"\n' "$key" "$key" "$build/bin/tunewright" >"$world/registry"

exec 3< <(Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>/dev/null & echo "pid $!"; wait)
read -r _ xvfb_pid <&3
read -r display_number <&3
export DISPLAY=:$display_number

"$build/bin/nphost" --plugin "$build/lib/NPtunewr.so" --cache "$world/cache" --attr "src=tune.mid" \
  new window await "$world/shot-taken" destroy >"$world/nphost.out" 2>"$world/nphost.err" &
host_pid=$!
# The program's start-up and the panel's first tick of its buttons (once a second).
for _ in $(seq 1 200); do
  grep -q startup-done "$world/trace" 2>/dev/null && break
  sleep 0.05
done
main_pid=$(awk '$3 == "startup-done" {print $2; exit}' "$world/trace" 2>/dev/null || true)
sleep 1.5
import -display "$DISPLAY" -window root -crop 599x349+0+0 "$out"
touch "$world/shot-taken"
wait "$host_pid" || true
echo "plugin_screenshot: $out"
