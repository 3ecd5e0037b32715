#!/usr/bin/env bash
# Builds the libFuzzer targets of the Engine.IO, Socket.IO and WebSocket parsers with clang (in build-fuzz/,
# or ZN_FUZZ_BUILD_DIR) and runs each for a bounded time, starting from the seed corpus.
#   tests/server/fuzz/run.sh [SECONDS_PER_TARGET]      (default 8; three targets)
# New inputs found go to BUILD/fuzz-corpus/<layer>/; a crash leaves its input in BUILD/ and fails.
set -euo pipefail
cd "$(dirname "$0")/../../.."
ROOT=$PWD
SECONDS_PER_TARGET=${1:-8}
BUILD=${ZN_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZN_FUZZ=ON -DZN_BUILD_HOST=OFF -DZN_BUILD_TESTS=OFF -DZN_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j2 --target zn_fuzz_eio zn_fuzz_sio zn_fuzz_ws

for layer in eio sio ws; do
    corpus="$BUILD/fuzz-corpus/$layer"
    mkdir -p "$corpus"
    echo "==> fuzzing the $layer parser for ${SECONDS_PER_TARGET} s"
    (cd "$BUILD" && "$BUILD/server/zn_fuzz_$layer" -max_total_time="$SECONDS_PER_TARGET" -max_len=4096 \
        -timeout=5 -print_final_stats=1 "$corpus" "$ROOT/tests/server/fuzz/corpus/$layer" 2>&1 | tail -n 12)
done
