#!/usr/bin/env bash
# Makes the README's picture of the demo: a fresh demo project in a
# temporary folder, the program (build/release) started on it with the
# demo's simulated devices on a virtual X server of its own, the 3D Scene
# window opened (Alt+C) beside the projectors' outputs and the screen taken,
# scaled down to a small PNG (960 x 540).
#
#   bash scripts/demo_screenshot.sh [OUTPUT.png]     (default docs/demo.png)
#
# Build the program first (bash scripts/run.sh builds it).
set -euo pipefail
source "$(dirname "$0")/env.sh"
output=${1:-$repo/docs/demo.png}
build="$repo/build/release"
for needed in "$build/bin/varelo_drevan_x64" "$build/tools/demo_maker"; do
  [[ -x "$needed" ]] || { echo "demo_screenshot: $needed is not built (bash scripts/run.sh builds it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs on the display it is given ($DISPLAY): makes the demo, starts the
# program, waits (bounded) for its window and the outputs, takes the picture.
cat > "$work/shoot.sh" <<'SHOT'
#!/usr/bin/env bash
set -euo pipefail
work=$1 build=$2 output=$3 repo=$4
bash "$repo/scripts/make_demo.sh" --maker "$build/tools/demo_maker" "$work/projects/demo" > "$work/make_demo.txt"
printf '%s\n' '[machine\Software\Tavix\software\varelo_drevan]' "ProjectsDir=string:$work/projects" \
  'CurrentProject=string:demo' > "$work/registry.txt"
export OXEL_REGISTRY_FILE="$work/registry.txt" OXEL_INSTANCE_LOCK_DIR="$work" SDL_AUDIODRIVER=dummy
while IFS= read -r setting; do
  [[ -n "$setting" && "$setting" != '#'* ]] && export "$setting"
done < "$work/projects/demo/simulated/devices.env"
"$build/bin/varelo_drevan_x64" -no_splash > "$work/program.txt" 2>&1 &
program=$!
stop() { kill "$program" 2> /dev/null || true; wait "$program" 2> /dev/null || true; }
trap stop EXIT
window=
for _ in $(seq 120); do
  window=$(xdotool search --pid "$program" --name '^Varelo Drevan$' 2> /dev/null | head -n 1 || true)
  [[ -n "$window" ]] && grep -q "Frame-rate" "$work/program.txt" && break
  sleep 0.5
done
if [[ -z "$window" ]]; then
  echo "demo_screenshot: the program's window did not come; its output:" >&2
  tail -n 30 "$work/program.txt" >&2
  exit 1
fi
# The Logs window that a start-up warning opened (Alt+L) goes; the 3D Scene
# window (Alt+C) comes. The windows take a few frames to settle.
sleep 3
keys=(alt+c)
grep -q -e " - WARNING - " -e " - ERROR - " "$work/program.txt" && keys=(alt+l alt+c)
for key in "${keys[@]}"; do
  xdotool key --window "$window" "$key"
  sleep 2
done
sleep 4
ffmpeg -nostdin -hide_banner -loglevel error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 \
  -vf scale=960:540 -pix_fmt rgb24 "$output"
SHOT
mkdir -p "$(dirname "$output")"
bash "$repo/tests/support/private_display.sh" bash "$work/shoot.sh" "$work" "$build" "$output" "$repo"
echo "demo_screenshot: $output ($(stat -c %s "$output") bytes)"
