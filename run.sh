#!/usr/bin/env bash
# Sets up, builds and runs the command-line host with the given arguments,
# e.g. ./run.sh import drawing.dxf sheet.SchDoc
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" >&2
"$root/scripts/build.sh" >&2
exec "${BUILD_DIR:-$root/build}/bin/cadhost" "$@"
