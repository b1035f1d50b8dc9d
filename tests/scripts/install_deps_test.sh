#!/bin/bash
# install-deps.sh for a user who is neither root nor has sudo: it names the
# missing packages and the su line to run, exits 1, and never calls apt-get.
# Its PATH holds a dpkg-query that reports the packages listed in a file as
# installed, an apt-get that only leaves a mark, and no sudo. Run as root,
# the script runs as nobody.
set -u
script=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
bin=$work/bin
mkdir "$bin"
ln -s "$(command -v grep)" "$bin/grep"
ln -s "$(command -v id)" "$bin/id"
cat >"$bin/dpkg-query" <<FAKE
#!/bin/bash
for last; do :; done
grep -qxF "\$last" "$work/installed" && printf 'install ok installed'
true
FAKE
cat >"$bin/apt-get" <<FAKE
#!/bin/bash
echo "\$*" >>"$work/apt-get-called"
exit 1
FAKE
chmod 755 "$bin/dpkg-query" "$bin/apt-get"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# Runs the script with the given installed packages and options; checks its
# status and that its stderr is `expected`.
expect() {
  local name=$1 installed=$2 expected_status=$3 expected=$4
  shift 4
  printf '%s\n' $installed >"$work/installed"
  local got status
  got=$("${as_user[@]}" env -i PATH="$bin" /bin/bash "$script" "$@" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne "$expected_status" ] || [ "$got" != "$expected" ]; then
    printf 'FAIL: %s\n  expected status %s:\n%s\n  got status %s:\n%s\n' \
      "$name" "$expected_status" "$expected" "$status" "$got"
    fail=1
  fi
}

expect "nothing installed" "" 1 \
"install-deps.sh: missing packages: cmake g++ make pkg-config libncurses-dev libinih-dev nlohmann-json3-dev git
install-deps.sh: not root and no sudo; install them as root with:
  su -c 'apt-get update && apt-get install -y --no-install-recommends cmake g++ make pkg-config libncurses-dev libinih-dev nlohmann-json3-dev git'"

expect "only git missing" "cmake g++ make pkg-config libncurses-dev libinih-dev nlohmann-json3-dev" 1 \
"install-deps.sh: missing packages: git
install-deps.sh: not root and no sudo; install them as root with:
  su -c 'apt-get update && apt-get install -y --no-install-recommends git'"

expect "everything there" "cmake g++ make pkg-config libncurses-dev libinih-dev nlohmann-json3-dev git" 0 ""

expect "--dev, the test tools missing" "cmake g++ make pkg-config libncurses-dev libinih-dev nlohmann-json3-dev git
  libgtest-dev libgmock-dev libvterm-dev clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14
  valgrind strace picocom mandoc groff-base dpkg-dev file" 1 \
"install-deps.sh: missing packages: lintian devscripts stress-ng python3 ser2net
install-deps.sh: not root and no sudo; install them as root with:
  su -c 'apt-get update && apt-get install -y --no-install-recommends lintian devscripts stress-ng python3 ser2net'" --dev

if [ -e "$work/apt-get-called" ]; then
  echo "FAIL: apt-get was called: $(cat "$work/apt-get-called")"
  fail=1
fi
exit "$fail"
