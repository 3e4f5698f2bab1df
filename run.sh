#!/usr/bin/env bash
# Sets up, builds what cadhost needs and runs it with the given arguments,
# e.g. ./run.sh import examples/motor-starter.dxf starter.SchDoc
# The set-up and build output goes to build/run.log and is shown only when they fail.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$root/build}
mkdir -p "$build"
log="$build/run.log"
if ! { "$root/scripts/setup.sh" && "$root/scripts/build.sh" cadhost CadBridge vrx2; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (the log above is kept in $log)" >&2
  exit 1
fi
exec "$build/bin/cadhost" "$@"
