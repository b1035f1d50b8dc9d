#!/usr/bin/env bash
# Builds the Debian package from a configured and built build directory,
# leaves it there and checks it: its contents, its Depends field, lintian
# (no error, no warning), the hardening of both programs, and that the
# programs run from the unpacked tree when started in another directory,
# finding their data.
#   scripts/check-package.sh BUILD_DIR
# Needs lintian and hardening-check (devscripts): scripts/install-deps.sh --dev.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: check-package.sh BUILD_DIR (a configured and built build directory)" >&2
  exit 2
fi
fail() { echo "check-package.sh: $*" >&2; exit 1; }
for tool in lintian hardening-check dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || fail "$tool is missing: bash scripts/install-deps.sh --dev"
done
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
made=$(find "$work/out" -maxdepth 1 -name 'type7402_*.deb' | head -n 1)
[ -n "$made" ] || fail "cpack made no .deb"
rm -f "$build"/type7402_*.deb
deb="$build/$(basename "$made")"
mv "$made" "$deb"
echo "package: $deb"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/type7402 ./usr/bin/type7402-phone \
            ./usr/share/type7402/TYPE7402.MNU ./usr/share/type7402/TYPE7402.EDT \
            ./usr/share/man/man1/type7402.1.gz ./usr/share/man/man1/type7402-phone.1.gz \
            ./usr/share/doc/type7402/copyright ./usr/share/doc/type7402/changelog.Debian.gz \
            ./usr/share/bash-completion/completions/type7402; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)
[ "$version" = "$logged" ] ||
  fail "the package is version $version, packaging/changelog's newest entry $logged"

# Errors and warnings fail; the informational tags are printed.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings"
echo "lintian: no error, no warning"

[ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "Section is not electronics"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "type7402 project <noreply@type7402.invalid>" ] ||
  fail "wrong Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libgcc-s1 libncursesw6 libtinfo6; do
  grep -qE "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"
[ "$(dpkg-deb -f "$deb" Suggests)" = bash-completion ] ||
  fail "Suggests is not bash-completion: $(dpkg-deb -f "$deb" Suggests)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
# Stack protector, fortified calls, PIE, read-only relocations, bind now
# and control-flow protection: what dpkg-buildflags gives with
# hardening=+all from Debian 13 on.
hardening-check "$root/usr/bin/type7402" "$root/usr/bin/type7402-phone" >"$work/hardening" ||
  fail "a program lacks a hardening feature: $(cat "$work/hardening")"
echo "hardening-check: both programs pass"
for page in type7402 type7402-phone; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>"$work/groff.err" || true
  [ ! -s "$work/groff.err" ] || fail "the installed $page.1.gz does not format cleanly"
done

# Started in a directory that holds nothing of the program's.
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere" "$work/home"
cd "$elsewhere"
"$root/usr/bin/type7402" --version | grep -q '^type7402 ' || fail "--version"
"$root/usr/bin/type7402-phone" --version | grep -q '^type7402-phone ' || fail "phone --version"

# The demo in a pseudo-terminal of 80 x 25, with a private home: the menu bar
# comes up only when the menu and edit-field files were found (its title
# "Telephone" has its hot letter in another colour); Alt-X quits.
screen="$work/screen.log"
: >"$screen"
set +e
{
  for _ in $(seq 100); do
    grep -q 'elephone' "$screen" && break
    sleep 0.1
  done
  sleep 0.5
  printf '\033x'
  sleep 3
} | HOME="$work/home" XDG_STATE_HOME="$work/home/state" TERM=xterm-256color \
  timeout 30 script -q -e -c "stty rows 25 cols 80; exec '$root/usr/bin/type7402' --demo" \
  /dev/null >"$screen" 2>&1
status=$?
set -e
grep -q 'elephone' "$screen" || fail "the demo showed no menu bar (status $status): $(tail -c 400 "$screen" | tr -d '\033')"
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
[ -f "$work/home/state/type7402/demo/TYPE7402.CNF" ] || fail "the demo made no TYPE7402.CNF"
echo "the unpacked program ran its demo from $elsewhere and quit with status 0"
