#!/usr/bin/env bash
# Whole-process comparison of fbrenew with the least a durable rewrite must
# do, and with what a sysop would run instead, on generated lists of 16,380
# and 100 lines, each run on a fresh, flushed copy, interleaved:
#
#   fbrenew      fbrenew LIST NODELIST.365 NODELIST.366 FidoNet nodelist for day 366
#   sed          sed -i (the same replacement, same resulting bytes)
#   sed+sync     sed -i, then sync LIST (the durability of fbrenew's flushed save)
#   floor        bench/floor.c: read LIST, write it to a temporary file beside
#                it, flush that, rename it over LIST, flush the directory
#
# The same for fbrenew and the floor on the 16,380-line list in a download
# area: a directory that also holds 5,000 files. Then one run of 1,000
# replace commands (-f) against one run of one edit on the 16,380-line
# list; --check of 16,380 entries against 16,380 files against a shell
# pipeline, and of 1,638 against 1,638; --add-new of 1,000 ZIP archives
# against Python's zipfile reading their descriptions; and the library's
# time per line at 1,000 and 16,380 lines (Google Benchmark). Prints the
# ratios of the medians, fbrenew's peak memory and which targets hold.
#
# Environment: RUNS (timed rounds, default 100), TMPDIR (where the lists are
# written: put it on the disk the lists live on; on tmpfs a flush costs
# nothing), BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

# What the benchmarks need, from the project's one list: installed as root,
# else named with the line that installs it.
tools/install-deps bench || exit 2

BENCH_BUILD=${BENCH_BUILD:-build-bench}
cmake -S . -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DFBRENEW_BUILD_BENCH=ON \
  -DFBRENEW_BUILD_TESTS=OFF >/dev/null
cmake --build "$BENCH_BUILD" -j 2 --target fbrenew make_list floor timed_runs \
  fbrenew_bench >/dev/null
FBRENEW=$(realpath "$BENCH_BUILD/fbrenew")
MAKE_LIST=$(realpath "$BENCH_BUILD/make_list")
FLOOR=$(realpath "$BENCH_BUILD/floor")
TIMED=$(realpath "$BENCH_BUILD/timed_runs")
RUNS=${RUNS:-100}

work=$(mktemp -d "${TMPDIR:-/tmp}/fbrenew-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

OLD=NODELIST.365
NEW_WORDS="NODELIST.366 FidoNet nodelist for day 366"
SED_EXPR='s/^NODELIST\.365 .*$/NODELIST.366 FidoNet nodelist for day 366\r/'

echo "fbrenew:     $FBRENEW"
echo "lists in:    $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A median rss list_kib

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for lines in 16380 100; do
  dir="$work/$lines"
  mkdir "$dir"
  master="$dir/master.bbs"
  list="$dir/files.bbs"
  "$MAKE_LIST" "$lines" >"$master"
  list_kib[$lines]=$(( ($(wc -c <"$master") + 1023) / 1024 ))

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
  echo "== $lines lines, $(wc -c <"$master") bytes: median, quartiles (ms), peak RSS (KiB), median CPU (ms)"
  "$TIMED" "$RUNS" "$master" "$list" \
    -- fbrenew "$FBRENEW" "$list" $OLD $NEW_WORDS \
    -- sed sed -i "$SED_EXPR" "$list" \
    -- sed+sync sed -i "$SED_EXPR" "$list" '&&' sync "$list" \
    -- floor "$FLOOR" "$list" | tee "$dir/times.txt"
  while read -r name med _ _ kib _; do
    median[$lines,$name]=$med
    rss[$lines,$name]=$kib
  done <"$dir/times.txt"
done

# The 16,380-line list among the 5,000 files of a download area.
area="$work/area"
mkdir "$area"
for i in $(seq 1 5000); do : >"$area/FILE$i.ZIP"; done
echo
echo "== 16380 lines among 5,000 files"
"$TIMED" "$RUNS" "$work/16380/master.bbs" "$area/files.bbs" \
  -- fbrenew "$FBRENEW" "$area/files.bbs" $OLD $NEW_WORDS \
  -- floor "$FLOOR" "$area/files.bbs" | tee "$area/times.txt"
while read -r name med _ _ _ _; do median[area,$name]=$med; done <"$area/times.txt"

# 1,000 replaces spread over the 16,380-line list, in one run.
dir="$work/16380"
grep -oE '^[A-Z]+[0-9]+\.[A-Z]+' "$dir/master.bbs" |
  awk 'NR % 8 == 0 && n < 1000 { n++; print $1 " NEW" n ".ZIP replaced entry " n }' \
  >"$dir/commands.txt"
echo
echo "== 1,000 replaces in one run against one edit, 16380 lines"
"$TIMED" "$RUNS" "$dir/master.bbs" "$dir/files.bbs" \
  -- one "$FBRENEW" "$dir/files.bbs" $OLD $NEW_WORDS \
  -- thousand "$FBRENEW" -q -f "$dir/commands.txt" "$dir/files.bbs" | tee "$dir/commands-times.txt"
while read -r name med _ _ _ _; do median[commands,$name]=$med; done <"$dir/commands-times.txt"

# Whole-list upkeep. --check of a list of 16,380 entries against a
# directory of 16,380 files, against the shell pipeline a sysop would write
# for the same question, and against the same at a tenth of the size.
check_area() {  # DIR COUNT: a list of COUNT entries and their files
  mkdir -p "$1"
  # No line end after the last entry: 16,380 lines is all a list holds.
  awk -v n="$2" 'BEGIN { for (i = 1; i <= n; i++)
                 printf "%sFILE%05d.ZIP  Description of file %d", (i > 1 ? "\r\n" : ""), i, i }' \
    >"$1/master.bbs"
  (cd "$1" && tr -d '\r' <master.bbs | awk '{ print $1 }' | xargs touch)
}
check_area "$work/check" 16380
check_area "$work/check-small" 1638
PIPELINE='ls "$0" | sort -f >"$0.names"; awk "{ print \$1 }" "$1" | sort -f >"$0.listed"; comm -3 "$0.names" "$0.listed" >/dev/null'
echo
echo "== --check, 16,380 entries against 16,380 files, and 1,638 against 1,638"
"$TIMED" "$RUNS" "$work/check/master.bbs" "$work/check/files.bbs" \
  -- check "$FBRENEW" -q --check "$work/check/files.bbs" \
  -- pipeline sh -c "$PIPELINE" "$work/check" "$work/check/files.bbs" | tee "$work/check/times.txt"
"$TIMED" "$RUNS" "$work/check-small/master.bbs" "$work/check-small/files.bbs" \
  -- check-small "$FBRENEW" -q --check "$work/check-small/files.bbs" | tee -a "$work/check/times.txt"
while read -r name med _ _ kib _; do median[upkeep,$name]=$med; rss[upkeep,$name]=$kib; done <"$work/check/times.txt"

# --add-new of 1,000 ZIP archives, each with a FILE_ID.DIZ, against Python's
# zipfile reading the same 1,000 descriptions in one process.
uploads="$work/uploads"
mkdir -p "$uploads"
python3 - "$uploads" <<'PYTHON'
import sys, zipfile
for i in range(1, 1001):
    with zipfile.ZipFile(f"{sys.argv[1]}/UPLD{i:04d}.ZIP", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("README.TXT", "read me " * 200)
        z.writestr("PROGRAM.EXE", bytes(range(256)) * 64)
        z.writestr("FILE_ID.DIZ", f"Upload number {i}\r\nA program of some kind\r\n")
PYTHON
printf 'Uploads\r\n' >"$uploads/master.bbs"
READ_ALL='import glob, sys, zipfile
for name in sorted(glob.glob(sys.argv[1] + "/*.ZIP")):
    with zipfile.ZipFile(name) as z:
        z.read("FILE_ID.DIZ")'
echo
echo "== --add-new of 1,000 ZIP archives against Python's zipfile"
"$TIMED" "$RUNS" "$uploads/master.bbs" "$uploads/files.bbs" \
  -- add-new "$FBRENEW" -q --add-new --ignore master.bbs --ignore '*.txt' "$uploads/files.bbs" \
  -- python python3 -c "$READ_ALL" "$uploads" | tee "$uploads/times.txt"
while read -r name med _ _ kib _; do median[upkeep,$name]=$med; rss[upkeep,$name]=$kib; done <"$uploads/times.txt"

# The library's time per line, 1,000 against 16,380 lines.
echo
echo "== the library's time per line (ns)"
"$BENCH_BUILD/fbrenew_bench" --benchmark_filter='BM_(Load|Replace|Remove|AddToGroup|SortedAdd)/(1000|16379|16380)$' \
  --benchmark_min_time=0.2 2>/dev/null >"$work/library.txt"
declare -A per_line
while read -r name value; do per_line[$name]=$value; done < <(
  awk '/^BM_/ { for (i = 1; i <= NF; ++i) if ($i ~ /^per_line=/) {
         v = substr($i, 10); unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v)
         f = unit == "us" ? 1000 : unit == "ms" ? 1000000 : unit == "ps" ? 0.001 : 1
         print $1, v * f } }' "$work/library.txt")
printf '%-12s %10s %10s %8s\n' operation 1000 16380 ratio
flat=1
for op in Load Replace Remove AddToGroup SortedAdd; do
  small=${per_line[BM_$op/1000]:-0}
  large=${per_line[BM_$op/16380]:-${per_line[BM_$op/16379]:-0}}
  r=$(ratio "$large" "$small")
  printf '%-12s %10.1f %10.1f %8s\n' "$op" "$small" "$large" "$r"
  awk "BEGIN { exit !($r > 1.5) }" && flat=0
done

echo
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Ratios of median times (below 1: fbrenew is faster)"
printf '%-8s %14s %12s %20s %14s %10s\n' lines fbrenew/floor fbrenew/sed "fbrenew/(sed+sync)" "peak RSS KiB" "list KiB"
for lines in 16380 100; do
  printf '%-8s %14s %12s %20s %14s %10s\n' "$lines" \
    "$(ratio "${median[$lines,fbrenew]}" "${median[$lines,floor]}")" \
    "$(ratio "${median[$lines,fbrenew]}" "${median[$lines,sed]}")" \
    "$(ratio "${median[$lines,fbrenew]}" "${median[$lines,sed+sync]}")" \
    "${rss[$lines,fbrenew]}" "${list_kib[$lines]}"
done
echo "16380 among 5,000 files: fbrenew/floor $(ratio "${median[area,fbrenew]}" "${median[area,floor]}")"
commands=$(ratio "${median[commands,thousand]}" "${median[commands,one]}")
echo "1,000 replaces in one run / one edit: $commands"
check_pipeline=$(ratio "${median[upkeep,check]}" "${median[upkeep,pipeline]}")
check_linear=$(ratio "${median[upkeep,check]}" "${median[upkeep,check-small]}")
add_python=$(ratio "${median[upkeep,add-new]}" "${median[upkeep,python]}")
echo "--check / shell pipeline: $check_pipeline; 16,380 / 1,638: $check_linear; peak RSS ${rss[upkeep,check]} KiB (list $(( ($(wc -c <"$work/check/master.bbs") + 1023) / 1024 )) KiB)"
echo "--add-new of 1,000 archives / Python's zipfile: $add_python; peak RSS ${rss[upkeep,add-new]} KiB"

echo
echo "Targets"
verdict() { if awk "BEGIN { exit !($1) }"; then echo "holds"; else echo "MISSED"; fi; }
for lines in 16380 100; do
  echo "  fbrenew within 1.15x of the floor, $lines lines: $(verdict "$(ratio "${median[$lines,fbrenew]}" "${median[$lines,floor]}") <= 1.15")"
done
for lines in 16380 100; do
  echo "  fbrenew faster than sed -i + sync, $lines lines: $(verdict "${median[$lines,fbrenew]} < ${median[$lines,sed+sync]}")"
done
for lines in 16380 100; do
  echo "  peak memory within list + 4 MiB, $lines lines:  $(verdict "${rss[$lines,fbrenew]} <= ${list_kib[$lines]} + 4096")"
done
echo "  1,000 replaces within 2x one edit:             $(verdict "$commands <= 2")"
echo "  --check faster than the shell pipeline:        $(verdict "$check_pipeline < 1")"
echo "  --check linear (16,380 within 12x 1,638):      $(verdict "$check_linear <= 12")"
echo "  --add-new faster than Python's zipfile:        $(verdict "$add_python < 1")"
echo "  peak memory within list + 8 MiB, upkeep:       $(verdict "${rss[upkeep,check]} <= $(( ($(wc -c <"$work/check/master.bbs") + 1023) / 1024 )) + 8192")"
echo "  time per line flat, 1,000 to 16,380 lines:     $(verdict "$flat == 1") (16380/1000 within 1.5)"
