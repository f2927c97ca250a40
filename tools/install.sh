#!/usr/bin/env bash
# Builds the plug-ins and installs them where Linux hosts look for them: ~/.vst3 and ~/.vst.
# PREFIX=/usr/local installs system-wide (lib/vst3, lib/vst) instead; ALL_CONFIGURATIONS=ON installs
# the three x86-named configurations as well as the three x64-named ones.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

build=${BUILD_DIR:-build-install}
args=(-DCMAKE_BUILD_TYPE=Release -DUNSPILLER_BUILD_TESTS=OFF
      -DUNSPILLER_INSTALL_ALL_CONFIGURATIONS="${ALL_CONFIGURATIONS:-OFF}")
[ -n "${PREFIX:-}" ] && args+=(-DUNSPILLER_INSTALL_PREFIX="$PREFIX")

cmake -S . -B "$build" -G Ninja "${args[@]}"
cmake --build "$build" -j "${JOBS:-$(nproc)}"
cmake --install "$build"
