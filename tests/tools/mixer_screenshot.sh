#!/usr/bin/env bash
# Pictures of the visual effects running on a rendered song and of the mixer window, taken on a
# virtual X display: builds the harness in a build folder of your choice and writes effects.png and
# mixer.png (and the song and its rendering) into the output folder.
#   tests/tools/mixer_screenshot.sh [output folder] [build folder]
set -euo pipefail
TW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${1:-$TW_ROOT/build-mix/screenshots}
BUILD=${2:-$TW_ROOT/build-mix}

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$TW_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target mixer_demo >/dev/null
mkdir -p "$OUT"
rm -f "$OUT/effects.png" "$OUT/mixer.png"

# A display of its own, the X platform plugin, and the program's folders kept out of the user's.
export QT_QPA_PLATFORM=xcb
export TUNEWRIGHT_HOME="$OUT/home"
xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/bin/mixer_demo" "$OUT" 4

for picture in effects.png mixer.png; do
  if [ ! -s "$OUT/$picture" ]; then
    echo "mixer_screenshot: $picture was not written" >&2
    exit 1
  fi
done
echo "mixer_screenshot: $OUT/effects.png $OUT/mixer.png"
