#!/usr/bin/env bash
# Runs the Windows unit tests, then the end-to-end tests against the Windows
# program, under wine.
#   run_e2e_under_wine.sh LINUX_BUILD WINDOWS_BUILD
# LINUX_BUILD holds fbrenew_e2e_tests, WINDOWS_BUILD holds fbrenew.exe and
# fbrenew_unit_tests.exe. The
# wine prefix lives in WINDOWS_BUILD/wineprefix and is set up on first use.
# When wine is missing or cannot run the program, this says so and fails.
set -euo pipefail

linux_build=$(cd "${1:?LINUX_BUILD}" && pwd)
windows_build=$(cd "${2:?WINDOWS_BUILD}" && pwd)
tests="$linux_build/fbrenew_e2e_tests"
exe="$windows_build/fbrenew.exe"
unit_tests="$windows_build/fbrenew_unit_tests.exe"

fail() {
  echo "test-windows: FAILED: $*" >&2
  exit 1
}

[ -x "$tests" ] || fail "$tests is not built (make build)"
[ -f "$exe" ] || fail "$exe is not built (make windows)"
[ -f "$unit_tests" ] || fail "$unit_tests is not built (make test-windows builds it)"
command -v wine >/dev/null || fail "wine is not installed (Debian package: wine)"
command -v wineserver >/dev/null || fail "wineserver is not installed (Debian package: wine)"
# The test program splits the command at blanks.
case "$exe" in *' '*) fail "the path $exe holds a blank" ;; esac

export WINEPREFIX="$windows_build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: the program needs neither, and their set-up is slow.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# wine hands the words of the command line to the Windows program decoded
# from the Unix locale's character set. In a cp1252 locale that step leaves
# every byte from 128 to 255 as it is, as on a Windows machine whose ANSI
# code page is 1252, where the sysop's typed bytes reach the program as typed.
locale_dir="$windows_build/locale"
if [ ! -f "$locale_dir/en_US.CP1252/LC_CTYPE" ]; then
  mkdir -p "$locale_dir"
  localedef -i en_US -f CP1252 "$locale_dir/en_US.CP1252" ||
    fail "cannot make the en_US.CP1252 locale (Debian package: locales)"
fi
# Given to wine's runs only: this shell cannot load the locale itself.
cp1252=(env LOCPATH="$locale_dir" LC_ALL=en_US.CP1252)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: setting up the wine prefix $WINEPREFIX"
  if ! timeout 600 wineboot -i >"$windows_build/wineboot.log" 2>&1; then
    cat "$windows_build/wineboot.log" >&2
    rm -rf "$WINEPREFIX"
    fail "wine cannot start: wineboot failed"
  fi
  timeout 120 wineserver -w || true
fi

# A first run that must work, so that a wine that cannot run programs is
# reported as such rather than as a heap of failed tests.
printf 'FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n' >"$windows_build/version.expected"
status=0
(cd "$windows_build" && timeout 120 "${cp1252[@]}" wine "$exe" --version) \
  >"$windows_build/version.out" 2>"$windows_build/version.err" || status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$windows_build/version.expected" "$windows_build/version.out"; then
  od -c "$windows_build/version.out" | head -5 >&2
  head -20 "$windows_build/version.err" >&2
  fail "wine cannot run $exe (status $status)"
fi
# The tests compare standard error too: wine must add nothing to it (a run
# that brought the prefix up to date may have; the second may not).
(cd "$windows_build" && "${cp1252[@]}" wine "$exe" --version) \
  >/dev/null 2>"$windows_build/version.err" || true
if [ -s "$windows_build/version.err" ]; then
  head -20 "$windows_build/version.err" >&2
  fail "wine writes to standard error when it runs $exe"
fi

# The unit tests that run on Windows, in-process: the fault tests through
# the file-system interface among them.
status=0
(cd "$windows_build" && timeout 1800 "${cp1252[@]}" wine "$unit_tests" "${@:3}") || status=$?
[ "$status" -eq 0 ] || fail "unit tests of the Windows build under wine (status $status)"
echo "test-windows: the unit tests pass under wine"

# The wine server that the first run started stays up for the tests, which
# follow each other closely, and ends by itself 3 seconds after the last.
status=0
FBRENEW_TEST_WINDOWS=1 FBRENEW_TEST_PROGRAM="wine $exe" \
  FBRENEW_TEST_HOLD_OPEN="$windows_build/hold_open.exe" \
  timeout 3600 "${cp1252[@]}" "$tests" "${@:3}" || status=$?
timeout 60 wineserver -w || true
[ "$status" -eq 0 ] || fail "end-to-end tests of $exe under wine (status $status)"
echo "test-windows: the end-to-end tests pass against $exe under wine"
