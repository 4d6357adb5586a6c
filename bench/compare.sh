#!/usr/bin/env bash
# Whole-process comparison of fbrenew with what a sysop would run instead,
# on generated lists of 16,380 and 100 lines, each run on a fresh copy:
#
#   fbrenew      fbrenew LIST NODELIST.365 NODELIST.366 FidoNet nodelist for day 366
#   sed          sed -i (the same replacement, same resulting bytes)
#   sed+sync     sed -i, then sync LIST (the durability of fbrenew's flushed save)
#   floor        cp LIST to a temporary file beside it, sync that file, mv it
#                over LIST: one read, one durable write, one rename
#
# Prints the ratios fbrenew/sed, fbrenew/(sed+sync) and fbrenew/floor of the
# median times from the same hyperfine run, and fbrenew's peak memory.
#
# Environment: FBRENEW (the program to measure; default: an optimised build
# in build-bench), RUNS (timed runs per command, default 100), TMPDIR (where
# the lists are written: put it on the disk the lists live on; on tmpfs a
# sync costs nothing).
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1 || missing+=(time)
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "compare.sh: missing: ${missing[*]}" >&2
  echo "compare.sh: install them with: apt-get install ${missing[*]}" >&2
  exit 2
fi

BENCH_BUILD=${BENCH_BUILD:-build-bench}
cmake -S . -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DFBRENEW_BUILD_BENCH=ON \
  -DFBRENEW_BUILD_TESTS=OFF >/dev/null
cmake --build "$BENCH_BUILD" -j 2 --target fbrenew make_list >/dev/null
FBRENEW=$(realpath "${FBRENEW:-$BENCH_BUILD/fbrenew}")
MAKE_LIST=$(realpath "$BENCH_BUILD/make_list")
RUNS=${RUNS:-100}

work=$(mktemp -d "${TMPDIR:-/tmp}/fbrenew-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The replacement, as fbrenew's words and as a sed expression that gives the
# same bytes (the list has CR LF line ends; the entry has no continuation).
OLD=NODELIST.365
NEW_WORDS="NODELIST.366 FidoNet nodelist for day 366"
SED_EXPR='s/^NODELIST\.365 .*$/NODELIST.366 FidoNet nodelist for day 366\r/'

echo "fbrenew:     $FBRENEW"
echo "lists in:    $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A ratio_sed ratio_sync ratio_floor rss_kib list_kib

median_of() {  # CSV file, command name
  awk -F, -v name="$2" '$1 == name { print $4 }' "$1"
}

for lines in 16380 100; do
  dir="$work/$lines"
  mkdir "$dir"
  master="$dir/master.bbs"
  list="$dir/files.bbs"
  "$MAKE_LIST" "$lines" >"$master"

  # The same job: fbrenew, sed and sed+sync leave the same bytes.
  cp "$master" "$list"
  status=0
  "$FBRENEW" "$list" $OLD $NEW_WORDS >/dev/null || status=$?
  if [ "$status" -ne 1 ]; then
    echo "compare.sh: fbrenew exited with $status, not 1" >&2
    exit 1
  fi
  cp "$list" "$dir/expected.bbs"
  cp "$master" "$list"
  sed -i "$SED_EXPR" "$list"
  if ! cmp -s "$list" "$dir/expected.bbs"; then
    echo "compare.sh: sed and fbrenew disagree on the $lines-line list" >&2
    exit 1
  fi

  echo
  echo "== $lines lines, $(wc -c <"$master") bytes"
  hyperfine --style basic --warmup 10 --runs "$RUNS" --ignore-failure \
    --prepare "cp '$master' '$list'" \
    --export-csv "$dir/times.csv" \
    -n fbrenew "'$FBRENEW' '$list' $OLD $NEW_WORDS" \
    -n sed "sed -i '$SED_EXPR' '$list'" \
    -n sed+sync "sed -i '$SED_EXPR' '$list' && sync '$list'" \
    -n floor "cp '$list' '$dir/.files.tmp' && sync '$dir/.files.tmp' && mv '$dir/.files.tmp' '$list'"

  fb=$(median_of "$dir/times.csv" fbrenew)
  ratio_sed[$lines]=$(awk -v a="$fb" -v b="$(median_of "$dir/times.csv" sed)" 'BEGIN { printf "%.2f", a / b }')
  ratio_sync[$lines]=$(awk -v a="$fb" -v b="$(median_of "$dir/times.csv" sed+sync)" 'BEGIN { printf "%.2f", a / b }')
  ratio_floor[$lines]=$(awk -v a="$fb" -v b="$(median_of "$dir/times.csv" floor)" 'BEGIN { printf "%.2f", a / b }')

  # Peak memory: the largest of five runs, each on a fresh copy.
  peak=0
  for _ in 1 2 3 4 5; do
    cp "$master" "$list"
    /usr/bin/time -v -o "$dir/time.txt" "$FBRENEW" "$list" $OLD $NEW_WORDS >/dev/null || true
    kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  rss_kib[$lines]=$peak
  list_kib[$lines]=$(( ($(wc -c <"$master") + 1023) / 1024 ))
done

echo
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Ratios of median times (below 1: fbrenew is faster)"
printf '%-8s %12s %20s %15s %14s %10s\n' lines fbrenew/sed "fbrenew/(sed+sync)" fbrenew/floor "peak RSS KiB" "list KiB"
for lines in 16380 100; do
  printf '%-8s %12s %20s %15s %14s %10s\n' "$lines" "${ratio_sed[$lines]}" \
    "${ratio_sync[$lines]}" "${ratio_floor[$lines]}" "${rss_kib[$lines]}" "${list_kib[$lines]}"
done

echo
echo "Targets"
verdict() { if awk "BEGIN { exit !($1) }"; then echo "holds"; else echo "MISSED"; fi; }
echo "  fbrenew faster than sed -i + sync, 16380 lines: $(verdict "${ratio_sync[16380]} < 1")"
echo "  fbrenew faster than sed -i + sync, 100 lines:   $(verdict "${ratio_sync[100]} < 1")"
echo "  fbrenew faster than sed -i, 16380 lines:        $(verdict "${ratio_sed[16380]} < 1")"
echo "  fbrenew within 1.2x of the floor, 16380 lines:  $(verdict "${ratio_floor[16380]} <= 1.2")"
for lines in 16380 100; do
  echo "  peak memory within list + 4 MiB, $lines lines: $(verdict "${rss_kib[$lines]} <= ${list_kib[$lines]} + 4096")"
done
