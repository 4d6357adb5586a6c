#!/usr/bin/env bash
# Checks the Debian package that `make package` built, and `make install`:
#   check_package.sh BUILD
# The package must hold exactly the program and its manual page, the
# program must run from the unpacked package, and an install under a
# prefix must put the same two files in bin/ and share/man/man1/.
set -euo pipefail

build=$(cd "${1:?BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
failures=0

fail() {
  echo "package-test: FAILED: $*" >&2
  failures=$((failures + 1))
}

# The package that `make package` has just built: the newest one.
package=$(ls -t "$build"/fbrenew_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || { echo "package-test: FAILED: no fbrenew_*.deb in $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file list: the directories and the two files, nothing else.
dpkg-deb -c "$package" | awk '{ print $1, $6 }' | sort -k2 >"$work/contents"
cat >"$work/expected" <<'LIST'
drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/fbrenew
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/fbrenew.1
LIST
diff -u "$work/expected" "$work/contents" || fail "the package's file list (- expected, + found)"

[ "$(dpkg-deb -f "$package" Package)" = fbrenew ] || fail "package name"
[ "$(dpkg-deb -f "$package" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "architecture $(dpkg-deb -f "$package" Architecture)"

# The unpacked program runs and the page is the one in docs/.
dpkg-deb -x "$package" "$work/unpacked"
printf 'FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n' >"$work/banner"
"$work/unpacked/usr/bin/fbrenew" --version >"$work/version" || fail "the packaged program's --version status $?"
cmp -s "$work/banner" "$work/version" || fail "the packaged program's --version output"
cmp -s "$source_dir/docs/fbrenew.1" "$work/unpacked/usr/share/man/man1/fbrenew.1" ||
  fail "the packaged manual page differs from docs/fbrenew.1"

# make install PREFIX=DIR puts the same files under DIR.
make -s -C "$source_dir" install BUILD="$build" PREFIX="$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "make install PREFIX=$work/prefix"; }
(cd "$work/prefix" && find . -type f -printf '%m %p\n' | sort) >"$work/installed"
printf '644 ./share/man/man1/fbrenew.1\n755 ./bin/fbrenew\n' | sort >"$work/installed.expected"
diff -u "$work/installed.expected" "$work/installed" || fail "the files make install put under the prefix (- expected, + found)"

if [ "$failures" -ne 0 ]; then
  echo "package-test: $failures check(s) failed for $package" >&2
  exit 1
fi
echo "package-test: $(basename "$package") holds bin/fbrenew and share/man/man1/fbrenew.1; make install PREFIX=DIR puts them in DIR"
