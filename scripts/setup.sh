#!/usr/bin/env bash
# Sets up everything the product needs on Debian 12: system packages, pinned npm packages, the
# page libraries and the CMake build. Idempotent and quiet when nothing is missing.
#   scripts/setup.sh [--test]    --test also installs what the test layers need
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${ZN_BUILD_DIR:-$ROOT/build}

lists=(scripts/packages-build.txt)
[[ "${1:-}" == "--test" ]] && lists+=(scripts/packages-test.txt)

step() { printf '\033[1m==> %s\033[0m\n' "$*"; }

# 1. Debian packages
mapfile -t wanted < <(grep -hvE '^\s*(#|$)' "${lists[@]}")
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    step "Installing ${#missing[@]} Debian packages: ${missing[*]}"
    SUDO=; [[ $(id -u) -ne 0 ]] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# 2. npm packages, exactly as locked (the machine's Node.js 20 and npm; Debian 12's Node 18 is too old)
if ! command -v node >/dev/null || (( $(node -p 'process.versions.node.split(".")[0]') < 20 )); then
    echo "Node.js 20 or newer is needed (found: $(node --version 2>/dev/null || echo none))." >&2
    exit 1
fi
stamp=node_modules/.zn-lock-hash
want_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f $stamp || $(cat "$stamp") != "$want_hash" ]]; then
    step "Installing npm packages (npm ci)"
    npm ci --no-audit --no-fund --loglevel=error
    echo "$want_hash" > "$stamp"
fi

# 3. Page libraries into shared/libs
if [[ ! -f shared/libs/.zn-lock-hash || $(cat shared/libs/.zn-lock-hash) != "$want_hash" ]]; then
    step "Copying page libraries"
    node tools/copy-libs.mjs >/dev/null
    echo "$want_hash" > shared/libs/.zn-lock-hash
fi

# 4. Native build
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    step "Configuring the build in $BUILD_DIR"
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
step "Building"
cmake --build "$BUILD_DIR" -j "${ZN_JOBS:-$(nproc)}"
