#!/usr/bin/env bash
# Sets up the machine, builds the program optimised and starts it (under a
# virtual X server when there is no display):
#
#   bash scripts/run.sh [--empty] [-- PROGRAM ARGUMENTS...]
#
# By default it opens the demo project, made once by scripts/make_demo.sh,
# with the simulated devices the demo names (its simulated/devices.env);
# --empty opens an empty project without simulated devices. The projects
# live in the user's data folder (${XDG_DATA_HOME:-~/.local/share}/varelo_drevan/
# projects: "demo" and "default"), named to the program through a registry
# file of this command's own, so nothing is saved into the build or the sources.
set -euo pipefail
source "$(dirname "$0")/env.sh"

empty=0
program_arguments=()
while (($#)); do
  case "$1" in
    --empty) empty=1; shift ;;
    --) shift; program_arguments=("$@"); break ;;
    *) echo "run: unknown argument $1 (program arguments go after --)" >&2; exit 2 ;;
  esac
done

bash "$repo/scripts/setup.sh"

build="$repo/build/release"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DOXEL_SANITIZE=OFF -DOXEL_BUILD_TESTS=OFF -DOXEL_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

data="${XDG_DATA_HOME:-$HOME/.local/share}/varelo_drevan"
projects="$data/projects"
project=default
if ((!empty)); then
  project=demo
  if [[ ! -f "$projects/demo/simulated/devices.env" ]]; then
    bash "$repo/scripts/make_demo.sh" --maker "$build/tools/demo_maker" "$projects/demo"
  fi
  # The demo's simulated devices, one NAME=VALUE a line.
  while IFS= read -r setting; do
    [[ -n "$setting" && "$setting" != '#'* ]] && export "$setting"
  done < "$projects/demo/simulated/devices.env"
fi
mkdir -p "$projects/$project"

# The registry file names the projects folder and the project to open; the
# program's own values in it are kept.
registry="$data/registry.txt"
key='[machine\Software\Tavix\software\varelo_drevan]'
touch "$registry"
key="$key" projects="$projects" project="$project" awk '
  function ours() {
    print "ProjectsDir=string:" ENVIRON["projects"]; print "CurrentProject=string:" ENVIRON["project"]; done = 1
  }
  $0 == ENVIRON["key"] { print; ours(); inside = 1; next }
  /^\[/ { inside = 0 }
  inside && (/^ProjectsDir=/ || /^CurrentProject=/) { next }
  { print }
  END { if (!done) { print ENVIRON["key"]; ours() } }' "$registry" > "$registry.new"
mv "$registry.new" "$registry"
export OXEL_REGISTRY_FILE="$registry"

echo "run: project $projects/$project"
with_display "$build/bin/varelo_drevan_x64" "${program_arguments[@]}"
