#!/usr/bin/env bash
# Installs the Debian packages that building and running type7402 need: the
# compiler, cmake, ncurses, inih (the configuration file), nlohmann-json (the
# service log and --json) and git.
#   --dev   also what the tests and CI need: GoogleTest and libvterm (the
#           suite and the benchmarks), clang with its sanitizer and fuzzer
#           runtime, the linters, valgrind, strace, picocom (benchmark
#           anchor), mandoc and groff (man page lint), dpkg-dev, lintian and
#           devscripts (package build and check), stress-ng (tests under load),
#           ser2net (the RFC 2217 server the remote-port tests start).
# Runs apt-get directly as root, through sudo otherwise; with neither, it
# names the missing packages and the line to run as root, and exits 1.
set -euo pipefail

packages=(cmake g++ make pkg-config libncurses-dev libinih-dev nlohmann-json3-dev git)
dev_packages=(libgtest-dev libgmock-dev libvterm-dev clang-14 libclang-rt-14-dev clang-tidy-14
              clang-format-14 valgrind strace picocom mandoc groff-base dpkg-dev file lintian
              devscripts stress-ng python3 ser2net)

for arg in "$@"; do
  case "$arg" in
    --dev) packages+=("${dev_packages[@]}") ;;
    *) echo "install-deps.sh: unknown option $arg (only --dev)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    # A minimal Debian has no sudo: su asks for root's password instead.
    echo "install-deps.sh: missing packages: ${missing[*]}" >&2
    echo "install-deps.sh: not root and no sudo; install them as root with:" >&2
    echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
    exit 1
  fi
  as_root=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
