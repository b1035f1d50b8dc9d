#!/usr/bin/env bash
# Installs the Debian packages that building and testing type7402 need.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libncurses-dev libvterm-dev)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
