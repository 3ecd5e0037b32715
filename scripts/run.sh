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

demo_email= demo_password=
if [[ -n $SERVER_BIN ]]; then
    mkdir -p "$DATA"
    # A new data folder gets a small demo world (ZN_DEMO=0 leaves it empty). The password is random
    # and shown only now; it contains no quotes, so the JSON answer can be read with sed.
    if [[ ! -e $DATA/zephyrnest.db && ${ZN_DEMO:-1} != 0 ]]; then
        if seeded=$("$SERVER_BIN" admin seed-demo --data "$DATA"); then
            demo_email=$(sed -n 's/.*"email":"\([^"]*\)".*/\1/p' <<<"$seeded")
            demo_password=$(sed -n 's/.*"password":"\([^"]*\)".*/\1/p' <<<"$seeded")
        else
            echo "No se pudo crear el mundo de demostración; el servidor arranca vacío." >&2
        fi
    fi
    "$SERVER_BIN" --listen "127.0.0.1:$PORT" --data "$DATA" --ui "$ROOT/shared" --dev &
    server_pid=$!
    # Wait until the server answers, so that the first page of the client finds it.
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
        if ! kill -0 "$server_pid" 2>/dev/null; then
            echo "El servidor no pudo arrancar (¿el puerto $PORT está ocupado? Usa ZN_PORT=otro)." >&2
            exit 1
        fi
        sleep 0.1
    done
    export ZEPHYRNEST_BACKEND_ORIGIN="http://127.0.0.1:$PORT"
    echo "Servidor: http://127.0.0.1:$PORT (datos en $DATA; los códigos de verificación se escriben en el registro y en $DATA/outbox.jsonl)"
    if [[ -n $demo_password ]]; then
        echo "Cuenta de demostración (con amigos, chats y un grupo): $demo_email, contraseña $demo_password (se muestra solo esta vez)."
        echo "También puedes crear otra cuenta en la pantalla de registro con cualquier correo; el código llega a ese registro."
    else
        echo "Para entrar: crea una cuenta en la pantalla de registro con cualquier correo; el código llega a ese registro."
    fi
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
