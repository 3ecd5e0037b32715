#!/usr/bin/env bash
# Sets everything up, then starts the product: the platform server on 127.0.0.1 with its embedded
# database in the per-user data folder, and the desktop client pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
scripts/setup.sh
BUILD_DIR=${ZN_BUILD_DIR:-$ROOT/build}

HOST_BIN=$(find "$BUILD_DIR" -type f -name zephyrnest -perm -u+x | head -n1)
SERVER_BIN=$(find "$BUILD_DIR" -type f -name zephyrnest-server -perm -u+x | head -n1)
PORT=${ZN_PORT:-8470}
DATA=${ZN_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/zephyrnest-server}

server_pid=
cleanup() { [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [[ -n $SERVER_BIN ]]; then
    mkdir -p "$DATA"
    "$SERVER_BIN" --listen "127.0.0.1:$PORT" --data "$DATA" --ui "$ROOT/shared" --dev &
    server_pid=$!
    export ZEPHYRNEST_BACKEND_ORIGIN="http://127.0.0.1:$PORT"
    echo "Servidor: http://127.0.0.1:$PORT (datos en $DATA; los códigos de verificación se escriben en el registro y en $DATA/outbox.jsonl)"
fi

if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    echo "No hay pantalla gráfica: el cliente de escritorio no puede abrirse."
    if [[ -n $server_pid ]]; then
        echo "El mismo cliente funciona en un navegador: http://127.0.0.1:$PORT/"
        wait "$server_pid"
    fi
    exit 0
fi
"$HOST_BIN" "$@"
