#!/usr/bin/env bash
# The libFuzzer harnesses (fuzz/*.cpp), built with clang under ASan+UBSan in
# their own preset and build tree (build/fuzz), the gcc builds untouched.
#   prepare: nothing (clang and its runtime come from install-deps.sh)
#   run:     configure, build, then replay every harness's seed corpus and a
#            fixed number of mutations from a fixed seed; any crash, leak,
#            time-out or sanitizer report fails the step
#   long H S: development: fuzz harness H for S seconds, one process, new
#            inputs kept in build/fuzz/work/H, findings in build/fuzz/findings/H
#            (FUZZ_SKIP_BUILD=1 when several run side by side)
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/fuzz
# Mutations after the corpus, per harness: small enough that the whole
# replay stays within a minute or two on two cores.
REPLAY_RUNS=${FUZZ_REPLAY_RUNS:-500}
REPLAY_SEED=1
# Per input: the reply harnesses make one loopback HTTP exchange or two.
COMMON_FLAGS=(-timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=2048 -print_final_stats=1)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1 ${UBSAN_OPTIONS:-}"

harnesses() {
  local f
  for f in fuzz/*.cpp; do basename "$f" .cpp; done
}

build_harnesses() {
  # Line tables only: a finding's stack still names file and line.
  cmake --preset fuzz -DHADOOP_DEBUG_FLAGS=-gline-tables-only >/dev/null
  cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_harnesses
}

# One harness over its corpus and REPLAY_RUNS mutations; new inputs go to a
# scratch directory, never into the repository's corpus.
replay() {
  local h=$1 scratch
  scratch=$(mktemp -d)
  local t0=$SECONDS rc=0
  "$build/fuzz/fuzz_$h" "${COMMON_FLAGS[@]}" -seed=$REPLAY_SEED -runs="$REPLAY_RUNS" \
    -artifact_prefix="$scratch/" "$scratch" "fuzz/$h/corpus" >"$scratch/log" 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then
    cat "$scratch/log" >&2
    echo "fuzz: $h failed (exit $rc); the input is in the log above" >&2
  else
    echo "fuzz: $h: $(grep -c . <(ls "fuzz/$h/corpus")) seeds and $REPLAY_RUNS runs in $((SECONDS - t0)) s"
  fi
  rm -rf "$scratch"
  return $rc
}

case ${1:-} in
  prepare)
    exit 0
    ;;
  run)
    t0=$SECONDS
    build_harnesses
    echo "fuzz: built in $((SECONDS - t0)) s"
    t1=$SECONDS
    failed=0
    for h in $(harnesses); do
      replay "$h" || failed=1
    done
    echo "fuzz: replay took $((SECONDS - t1)) s, step $((SECONDS - t0)) s"
    exit $failed
    ;;
  long)
    h=${2:?harness}; seconds=${3:?seconds}
    [ -n "${FUZZ_SKIP_BUILD:-}" ] || build_harnesses
    mkdir -p "$build/work/$h" "$build/findings/$h"
    exec "$build/fuzz/fuzz_$h" "${COMMON_FLAGS[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$build/findings/$h/" "$build/work/$h" "fuzz/$h/corpus"
    ;;
  *)
    echo "usage: $0 prepare|run|long HARNESS SECONDS" >&2
    exit 2
    ;;
esac
