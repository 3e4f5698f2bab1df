#!/usr/bin/env bash
# Installs the peers bench/run_all.sh times beside the project (dime and its library, LibreCAD,
# ezdxf), when they are missing. For the benchmark only: no build or test needs them.
set -euo pipefail
pkgs=(dime libdime-dev librecad python3-ezdxf time)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
