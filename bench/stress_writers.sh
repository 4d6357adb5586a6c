#!/usr/bin/env bash
# Many writers on one list at once, some of them killed at random moments,
# for minutes: every edit a run reported as saved (status 1) must be in the
# list at the end, the list must never be torn (every line one that some run
# wrote, whole), and after a last run nothing may be left beside the list.
#
#   bench/stress_writers.sh [SECONDS] [WRITERS]   (defaults: 180, 10)
#
# Uses the program in build/ (FBRENEW to name another). Not part of
# `make test`: it runs for minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
writers=${2:-10}
fbrenew=$(realpath "${FBRENEW:-build/fbrenew}")
work=$(mktemp -d "${TMPDIR:-/tmp}/fbrenew-stress.XXXXXX")
trap 'rm -rf "$work"' EXIT
list="$work/area/files.bbs"
mkdir -p "$work/area" "$work/log"
printf 'BASE.ZIP     The first entry\r\n' >"$list"

# One writer: adds, replaces and removes entries of its own names, and notes
# each run's edit and status.
writer() {
  local id=$1 n=0 status
  local deadline=$((SECONDS + seconds))
  run() {  # WHAT NAME... -- ARGUMENTS
    local what=$1
    shift
    local names=()
    while [ "$1" != -- ]; do names+=("$1"); shift; done
    shift
    status=0
    "$fbrenew" -q -x --wait 60 "$list" "$@" 2>>"$work/log/$id.err" || status=$?
    echo "$what ${names[*]} $status" >>"$work/log/$id.runs"
  }
  name() { printf '%s%02d%05d.ZIP' "$1" "$id" "$2"; }
  while [ $SECONDS -lt $deadline ]; do
    n=$((n + 1))
    run add "$(name W $n)" -- / "$(name W $n)" "writer $id run $n"
    # Now and then the entry added four runs ago gets a new name, and the
    # entries of twenty runs ago go, so that the list stays short.
    if [ $((n % 5)) -eq 0 ]; then
      run replace "$(name W $((n - 4)))" "$(name R $n)" -- \
        "$(name W $((n - 4)))" "$(name R $n)" "replaced by $id"
    fi
    if [ $n -gt 20 ]; then
      run remove "$(name W $((n - 20)))" -- "$(name W $((n - 20)))"
      if [ $((n % 5)) -eq 0 ]; then
        run remove "$(name R $((n - 20)))" -- "$(name R $((n - 20)))"
      fi
    fi
  done
}

# The killer: now and then a SIGKILL to one running fbrenew, at a random
# moment of its run.
killer() {
  local deadline=$((SECONDS + seconds)) kills=0
  while [ $SECONDS -lt $deadline ]; do
    sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
    local victim
    victim=$(pgrep -f "^$fbrenew " | shuf -n 1 2>/dev/null || true)
    if [ -n "$victim" ] && kill -9 "$victim" 2>/dev/null; then
      kills=$((kills + 1))
    fi
  done
  echo "$kills" >"$work/log/kills"
}

# (The shell says "Killed" of each run killed: not worth reading.)
for id in $(seq 1 "$writers"); do writer "$id" 2>/dev/null & done
killer &
wait

# A last run removes what killed runs left beside the list.
"$fbrenew" -q "$list" NOSUCH.ZIP || true

failures=0
fail() { echo "stress: FAILED: $*" >&2; failures=$((failures + 1)); }
tr -d '\r' <"$list" >"$work/lines"
# Not torn: every line whole, as a run writes it.
if grep -vnE '^(BASE\.ZIP     The first entry|[WR][0-9]{7}\.ZIP (writer [0-9]+ run [0-9]+|replaced by [0-9]+))$' "$work/lines" >"$work/torn"; then
  fail "lines no run wrote: $(head -3 "$work/torn")"
fi
[ "$(tail -c 2 "$list" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the list's last line lost its line end"
# What each writer's runs leave, replayed in order: a saved edit (status 1)
# says what must be there and what must not; a killed one leaves its names
# unknown (it may have died before or after its save).
saved=0 killed=0 refused=0
declare -A must
for runs in "$work"/log/*.runs; do
  while read -r what a b c; do
    if [ "$what" = replace ]; then status=$c; else status=$b; fi
    case "$status" in
      1) saved=$((saved + 1))
         case "$what" in
           add) must[$a]=there ;;
           remove) must[$a]=gone ;;
           replace) must[$a]=gone; must[$b]=there ;;
         esac ;;
      0) ;;  # a remove of a name that was not there
      137) killed=$((killed + 1))
           must[$a]=unknown
           [ "$what" = replace ] && must[$b]=unknown ;;
      *) refused=$((refused + 1)) ;;
    esac
  done <"$runs"
done
for name in "${!must[@]}"; do
  listed=0
  grep -q "^$name " "$work/lines" && listed=1
  case "${must[$name]}" in
    there) [ $listed -eq 1 ] || fail "$name was saved (status 1) but is not in the list" ;;
    gone) [ $listed -eq 0 ] || fail "$name was removed (status 1) but is in the list" ;;
  esac
done
leftovers=$(ls -A "$work/area" | grep -v '^files\.bbs$' || true)
[ -z "$leftovers" ] || fail "left beside the list: $leftovers"
echo "stress: $writers writers, $seconds s: $saved runs saved, $killed killed, $refused ended otherwise, $(cat "$work/log/kills") kills sent; $(wc -l <"$work/lines") lines in the list"
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "stress: every saved edit is in the list, no line torn, nothing left beside it"
