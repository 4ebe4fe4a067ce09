#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers on) and runs
# each for FUZZ_SECONDS (default 60), FUZZ_JOBS of them at a time (default: one per core).
# New inputs collect in the build dir's corpus/, seeded from fuzz/corpus/; an input that
# breaks a property is kept in findings/ and fails the run. FUZZ_TARGETS picks targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

targets="${FUZZ_TARGETS:-$(cd "$root/fuzz" && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')}"
mkdir -p "$build/logs" "$build/findings"

run_one() {
  local target="$1"
  mkdir -p "$build/corpus/$target"
  local status=0
  # Runs from the findings dir: libFuzzer may write crash files into the current one.
  (cd "$build/findings" &&
   "$build/${target}_fuzz" "$build/corpus/$target" "$root/fuzz/corpus/$target" \
     -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix="$build/findings/$target-") >"$build/logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$target.status"
}

running=0
for target in $targets; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-16s %12s %8s %8s %8s  %s\n' target inputs cov ft corpus result
for target in $targets; do
  log="$build/logs/$target.log"
  status="$(cat "$build/logs/$target.status")"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | grep 'cov:' | tail -1 || true)"
  cov="$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  units="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  result=ok
  if [ "$status" != 0 ]; then
    result="FAILED (exit $status, see $log)"
    failed=1
  fi
  printf '%-16s %12s %8s %8s %8s  %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${units:-?}" "$result"
done
if [ "$failed" != 0 ]; then
  for log in "$build"/logs/*.log; do
    grep -q -E 'property broken|ERROR: (libFuzzer|AddressSanitizer)|runtime error' "$log" || continue
    echo "---- $log"
    grep -E -A6 'property broken|ERROR: |runtime error' "$log" | head -40
  done
fi
exit "$failed"
