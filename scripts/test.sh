#!/usr/bin/env bash
# Sets everything up, then runs every test layer: C++ units and host tests (CTest), server protocol
# and feature tests, UI module tests and end-to-end tests (node --test), then the server's feature
# tests again on PostgreSQL (started on loopback for the run by tests/server/helpers/services.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
[[ -n "${ZN_TEST_POSTGRES_URL:-}" ]] || scripts/setup.sh --test
# One PostgreSQL cluster on loopback for the whole run (storage unit tests, the second feature pass).
if [[ -z "${ZN_TEST_POSTGRES_URL:-}" ]]; then
    exec node tests/server/helpers/services.mjs with-postgres -- bash "$0" "$@"
fi
BUILD_DIR=${ZN_BUILD_DIR:-$ROOT/build}

export ZN_BUILD_DIR=$BUILD_DIR
export ZN_HOST_BIN=$(find "$BUILD_DIR" -type f -name zephyrnest -perm -u+x | head -n1)
export ZN_SERVER_BIN=$(find "$BUILD_DIR" -type f -name zephyrnest-server -perm -u+x | head -n1)
export CHROMIUM_BIN=${CHROMIUM_BIN:-/usr/bin/chromium}

status=0
echo "==> C++ and host tests (CTest)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" || status=1

mapfile -t node_tests < <(find tests -type f \( -name '*.test.js' -o -name '*.test.mjs' \) \
    -not -path '*/node_modules/*' | sort)
if ((${#node_tests[@]})); then
    echo "==> Node test files: ${#node_tests[@]}"
    node --test --test-concurrency="$(nproc)" --test-timeout=300000 --test-reporter=spec "${node_tests[@]}" || status=1
fi

# The server's scenario tests once more, each test server on its own PostgreSQL database.
mapfile -t feature_tests < <(find tests/server/features -type f -name '*.test.mjs' | sort)
echo "==> Server feature tests on PostgreSQL: ${#feature_tests[@]} files"
ZN_TEST_DATABASE=postgres node --test --test-concurrency="$(nproc)" --test-timeout=300000 --test-reporter=spec \
    "${feature_tests[@]}" || status=1
exit $status
