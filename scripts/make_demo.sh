#!/usr/bin/env bash
# Writes the demo project: its media made with FFmpeg's lavfi sources, then
# the show, the 3D stage, the graph, the cue list and the simulated devices'
# settings written by the demo maker with the program's own model.
#
#   bash scripts/make_demo.sh [--maker PATH] [FOLDER]
#
# FOLDER defaults to the user's data folder
# (${XDG_DATA_HOME:-~/.local/share}/varelo_drevan/projects/demo); it must be
# new or a demo made before (it holds simulated/devices.env), which is made
# again. --maker names the demo maker (default: build/release/tools/demo_maker).
# The maker needs a display: without one it runs under a virtual X server.
set -euo pipefail
source "$(dirname "$0")/env.sh"

maker="$repo/build/release/tools/demo_maker"
folder=""
while (($#)); do
  case "$1" in
    --maker) maker=$2; shift 2 ;;
    -*) echo "make_demo: unknown option $1" >&2; exit 2 ;;
    *) folder=$1; shift ;;
  esac
done
data="${XDG_DATA_HOME:-$HOME/.local/share}/varelo_drevan"
[[ -n "$folder" ]] || folder="$data/projects/demo"

if [[ ! -x "$maker" ]]; then
  echo "make_demo: no demo maker at $maker (build the demo_maker target)" >&2
  exit 1
fi
if [[ -d "$folder" && -n "$(ls -A "$folder")" && ! -f "$folder/simulated/devices.env" ]]; then
  echo "make_demo: $folder holds something else than a demo; not touched" >&2
  exit 1
fi
mkdir -p "$folder/content"
folder=$(cd "$folder" && pwd)

# The media: a moving test pattern (10 s, looping in the show), a still and
# a short clip with sound (moving colour gradients and a beeping tone, 6 s).
# The gradients' colours and line are given: left to FFmpeg they are drawn at
# random on every make, and a line that falls near the picture's edge leaves
# one colour over nearly all of it, a clip that hardly seems to move. These
# four bright colours band across the middle and turn about it, so that any
# two pictures a second apart differ over most of the clip.
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=10" \
   -c:v libx264 -pix_fmt yuv420p -preset veryfast "$folder/content/demo_pattern.mp4"
ff -f lavfi -i "mandelbrot=size=1280x720:rate=1" -frames:v 1 "$folder/content/demo_still.png"
gradients="gradients=size=640x360:rate=25:speed=0.05:n=4:c0=0xff5050:c1=0xffd040:c2=0x40d0ff:c3=0xa050ff"
gradients+=":x0=200:y0=110:x1=440:y1=250"
ff -f lavfi -i "$gradients" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:beep_factor=4" -t 6 \
   -c:v libx264 -pix_fmt yuv420p -preset veryfast -c:a aac -b:a 96k -shortest "$folder/content/demo_sound.mp4"

with_display "$maker" "$folder"
