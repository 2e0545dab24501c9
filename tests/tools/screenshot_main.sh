#!/usr/bin/env bash
# Takes a picture of the main window, with a small library, on a virtual X display, so a reviewer can
# look at the window without a desktop. Builds nothing.
#
#   tests/tools/screenshot_main.sh [output.png]
#
# TUNEWRIGHT_BIN: the program to run (default build/bin/tunewright).
# SCREENSHOT_LIBRARY: a library folder to copy in place of the generated one.
# SCREENSHOT_WAIT: seconds to let the window settle before the picture (default 2).
# SCREENSHOT_KEEP: when set, the private world is kept (its path is printed) to read its logs.
# The program runs in a private world (library, message bus, registry, desktop folders) that is
# removed afterwards; no dialog can block it, and nothing of the user's is touched.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
self="$root/tests/tools/screenshot_main.sh"

die() {
  echo "screenshot_main: $*" >&2
  exit 2
}

# Writes a small Standard MIDI File: one track, a few notes of the given pitches.
write_tune() {
  python3 - "$@" <<'PY'
import struct, sys
path, notes = sys.argv[1], [int(n) for n in sys.argv[2:]]
events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")  # 120 beats a minute
for n in notes:
    events += bytes([0x00, 0x90, n, 0x60, 0x83, 0x60, 0x80, n, 0x00])  # a quarter note each
events += b"\x00\xff\x2f\x00"
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
    f.write(b"MTrk" + struct.pack(">I", len(events)) + events)
PY
}

# Waits up to $2 seconds for an event in the program's trace file.
wait_for_trace() {
  local event=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -q " $event" "$TUNEWRIGHT_TRACE" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

inside_display() {
  local work=$1 out=$2 bin=$3
  export TUNEWRIGHT_HOME="$work/home/"
  export TUNEWRIGHT_TRACE="$work/trace.log"
  export TUNEWRIGHT_DIALOGS="$work/dialogs.log"
  export TUNEWRIGHT_REGISTRY="$work/registry"
  export TUNEWRIGHT_AUDIO_FILE="$work/audio.wav"
  export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"

  local tunes=()
  if [ -n "${SCREENSHOT_LIBRARY:-}" ]; then
    cp -R "$SCREENSHOT_LIBRARY/." "$TUNEWRIGHT_HOME"
  else
    # An empty library with a saved window; the tunes are added through the running program below,
    # the way a file manager hands files over.
    local f
    for f in Music.dex Music.dax Artists.dex Categories.dex Albums_A.dex Albums_AT.dex; do
      : >"$TUNEWRIGHT_HOME/$f"
    done
    mkdir -p "$work/tunes"
    write_tune "$work/tunes/Morning_Waltz.mid" 60 64 67 72
    write_tune "$work/tunes/Harbour_Lights.mid" 57 60 64 69
    write_tune "$work/tunes/Blue_Train_Blues.mid" 48 51 55 58
    write_tune "$work/tunes/Ode_to_a_Tin_Whistle.mid" 74 76 78 79
    tunes=("$work"/tunes/*.mid)
  fi
  if [ ! -e "$TUNEWRIGHT_HOME/Tunewright.ini" ]; then
    printf '[Format]\r\nTop=20\r\nLeft=20\r\nWidth=860\r\nHeight=600\r\nAlbPanelWidth=260\r\n' \
      >"$TUNEWRIGHT_HOME/Tunewright.ini"
  fi

  "$bin" >"$work/program.log" 2>&1 &
  local pid=$!
  if ! wait_for_trace startup-done 30; then
    kill "$pid" 2>/dev/null || true
    cat "$work/program.log" >&2
    die "the program did not finish its start-up"
  fi
  local t
  for t in "${tunes[@]}"; do
    "$bin" Z "$t" >>"$work/program.log" 2>&1 || echo "screenshot_main: could not hand over $t" >&2
  done
  sleep "${SCREENSHOT_WAIT:-2}"
  import -window root "$out"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -s "$work/dialogs.log" ]; then
    echo "screenshot_main: boxes the program showed (answered without a click):" >&2
    sed 's/^/  /' "$work/dialogs.log" >&2
  fi
}

if [ "${1:-}" = "--inside-display" ]; then
  shift
  inside_display "$@"
  exit 0
fi

bin=${TUNEWRIGHT_BIN:-$root/build/bin/tunewright}
out=$(realpath -m "${1:-$PWD/tunewright-main.png}")
[ -x "$bin" ] || die "no program at $bin (build it first, or set TUNEWRIGHT_BIN)"
bin=$(realpath "$bin")
for tool in xvfb-run import python3; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/lib.sh lists the packages)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tw-screenshot-XXXXXX")
[ -n "${SCREENSHOT_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
xvfb-run -a -s "-screen 0 1280x800x24" "$self" --inside-display "$work" "$out" "$bin"
echo "$out"
[ -z "${SCREENSHOT_KEEP:-}" ] || echo "kept: $work"
