#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine.
#   tools/build.sh app     install what is missing, build, start the standalone application
#   tools/build.sh test    install what is missing, build, run the tests
#   tools/build.sh build   install what is missing, build only
# Environment: BUILD_DIR (default build), BUILD_TYPE (default Release), ZARVO_SANITIZE (e.g. address,undefined),
# JOBS (default: number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
mode="${1:-build}"

packages=(cmake ninja-build ccache g++ pkg-config juce-modules-source juce-tools libzita-resampler-dev
          libgtest-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

build_dir="${BUILD_DIR:-build}"
build_type="${BUILD_TYPE:-Release}"
jobs="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$here" CCACHE_SLOPPINESS=time_macros

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DZARVO_SANITIZE="${ZARVO_SANITIZE:-}"
cmake --build "$build_dir" -j "$jobs"

case "$mode" in
    app)
        exec "$build_dir/ZarvoTarnu_artefacts/$build_type/Standalone/Zarvo - Tarnu" ;;
    test)
        ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" ;;
    build) ;;
    *) echo "usage: $0 app|test|build" >&2; exit 2 ;;
esac
