#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine.
#   tools/build.sh app        install what is missing, build, start the standalone application
#   tools/build.sh test       install what is missing, build (Release), run the tests
#   tools/build.sh sanitize   the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/build.sh tsan       the same tests built with ThreadSanitizer (CTEST_ARGS="-L threads": the cross-thread ones)
#   tools/build.sh bench      build and run the benchmark program
#   tools/build.sh build      install what is missing, build only
# Environment: BUILD_DIR, BUILD_TYPE, JOBS (default: number of cores), CTEST_ARGS (e.g. "-R Cabinet").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
mode="${1:-build}"

packages=(cmake ninja-build ccache g++ pkg-config juce-modules-source juce-tools libzita-resampler-dev
          libgtest-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev libx11-dev libjack-jackd2-dev
          python3 xvfb xauth xdotool imagemagick x11-utils desktop-file-utils jackd2)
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

sanitize=""
bench=ON
target=all
case "$mode" in
    sanitize) sanitize="address,undefined"; bench=OFF; default_dir=build-asan; default_type=Release; target=ZarvoTests ;;
    tsan)     sanitize="thread"; bench=OFF; default_dir=build-tsan; default_type=Release; target=ZarvoTests ;;
    *)        default_dir=build; default_type=Release ;;
esac
build_dir="${BUILD_DIR:-$default_dir}"
build_type="${BUILD_TYPE:-$default_type}"
jobs="${JOBS:-$(nproc)}"
# The precompiled headers need ccache told which of their differences do not matter.
export CCACHE_BASEDIR="$here" CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DZARVO_SANITIZE="$sanitize" \
      -DZARVO_BUILD_BENCH="$bench"
# Sanitizer builds need only the test program: the plug-in formats are built and checked by the plain build.
cmake --build "$build_dir" -j "$jobs" --target "$target"

run_tests() {
    # The interface tests need an X display: without one, the run gets its own virtual one.
    local display=()
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        display=(xvfb-run -a -s "-screen 0 1920x1080x24")
    fi
    # shellcheck disable=SC2086
    "${display[@]}" ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" ${CTEST_ARGS:-}
}

case "$mode" in
    app)      exec "$build_dir/ZarvoTarnu_artefacts/$build_type/Standalone/Zarvo - Tarnu" ;;
    test)     run_tests ;;
    sanitize)
        # The voicing-target tests only measure levels over long renders of paths the other tests already
        # cover, and so do the click measurements at two of their three host settings (the third, with rate
        # conversion, keeps every switch and change of sound under the sanitizers) and the bad-input script
        # through the bundle at 48000 Hz (the one at 44100 Hz keeps the wrapper's road under them, and the
        # processor's own table every bad input at every setting); the plain test run checks them all, and
        # leaving them out here keeps CI well inside its time.
        CTEST_ARGS="${CTEST_ARGS:--E VoicingTargets|SwitchClickTest.*/(48000|96000)|HostBadInputTest.*/48000}" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            run_tests ;;
    tsan)     TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests ;;
    bench)    "$build_dir/bench/ZarvoBench" ;;
    build) ;;
    *) echo "usage: $0 app|test|sanitize|tsan|bench|build" >&2; exit 2 ;;
esac
