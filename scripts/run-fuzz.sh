#!/bin/sh
# Builds the libFuzzer harnesses of tests/fuzz (clang, ASan + UBSan) in
# build-fuzz/ and runs each for a fixed number of inputs from its seed corpus in
# tests/fuzz/corpus/<harness>/. New inputs go to build-fuzz/corpus/, crash
# inputs to build-fuzz/artifacts/; the committed seeds are never changed.
# Exits non-zero when a harness fails to build or finds a crash.
#   FUZZ_TIME=<seconds cap per harness> (default 30)  FUZZ_RUNS=<runs>  FUZZ_SEED=<n>   JOBS=<n> (default nproc)
set -u
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT="$ROOT/build-fuzz"
FUZZ_TIME=${FUZZ_TIME:-30}
JOBS=${JOBS:-$(nproc)}
HARNESSES="fuzz_request_body fuzz_json_store fuzz_slip_text"
# A fixed seed and run count make the CI run repeatable: the same inputs are
# tried on every machine, the time limit only caps a slow one.
FUZZ_SEED=${FUZZ_SEED:-20261215}
runs_for() {
  case "$1" in
    fuzz_request_body) echo "${FUZZ_RUNS:-8000}" ;;
    fuzz_json_store) echo "${FUZZ_RUNS:-30000}" ;;
    *) echo "${FUZZ_RUNS:-60000}" ;;
  esac
}

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

echo "fuzz: building the harnesses in build-fuzz/"
mkdir -p "$OUT"
if ! CC=clang CXX=clang++ cmake -S . -B "$OUT" -G Ninja -DMORVEK_FUZZ=ON \
       -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O1 \
       -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" >"$OUT/configure.log" 2>&1; then
  cat "$OUT/configure.log" >&2
  echo "fuzz: 0 passed, 1 failed (configure)" >&2
  exit 1
fi
if ! cmake --build "$OUT" -j "$JOBS" --target fuzz_harnesses; then
  echo "fuzz: 0 passed, 1 failed (build)" >&2
  exit 1
fi

passed=0
failed=0
failures=""
for h in $HARNESSES; do
  seeds="$ROOT/tests/fuzz/corpus/$h"
  work="$OUT/corpus/$h"
  rm -rf "$work"  # start from the seeds alone, as on a fresh machine
  mkdir -p "$work" "$OUT/artifacts"
  echo "fuzz: running $h ($(runs_for "$h") inputs, at most ${FUZZ_TIME}s)"
  # ASan's leak check stays on; the engine objects a harness keeps for the
  # whole run are reachable, so they are not leaks.
  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
     "$OUT/$h" -seed="$FUZZ_SEED" -runs="$(runs_for "$h")" -max_total_time="$FUZZ_TIME" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="$OUT/artifacts/$h-" \
       "$work" "$seeds" >"$OUT/$h.log" 2>&1; then
    passed=$((passed + 1))
    echo "fuzz: $h passed ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$h.log" |
      grep -o '[0-9]*$') runs)"
  else
    failed=$((failed + 1))
    failures="$failures $h"
    tail -n 60 "$OUT/$h.log" >&2
    echo "fuzz: $h FAILED; log $OUT/$h.log; inputs:" >&2
    ls "$OUT/artifacts/$h-"* 2>/dev/null >&2
  fi
done

echo "fuzz: $passed passed, $failed failed${failures:+ ($failures )}"
[ "$failed" -eq 0 ]
