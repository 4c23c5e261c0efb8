#!/usr/bin/env bash
# CI step: the module's own target. Cross-builds the libraries, the programs
# and the unit suites for mips64el and runs the unit label under qemu-user,
# so nothing that works only on x86_64 (byte order, alignment, type widths,
# atomics) goes unnoticed.
#   prepare: make sure the sysroot exists (scripts/install-deps.sh makes it)
#   run:     configure, build, check the binaries' machine, test
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/mips64el
timed() {
  local name=$1; shift
  local t0=$SECONDS
  "$@"
  echo "mips64el: $name took $((SECONDS - t0)) s"
}

# The names of the tests labelled unit in a build tree, sorted.
# Parameterised tests carry their parameter's bytes in the listed name
# (pointers among them), which differ from one process to the next: compare
# the names without them.
unit_tests_of() {
  ctest --test-dir "$1" -N -L unit | sed -n 's/^ *Test *#[0-9]*: //p' |
    sed -E 's/ *# GetParam\(\) = .*$//; s/[0-9]+-byte object <[^>]*>/object/' | sort
}

build_targets() {
  local targets=(hadoop host hadoop_module unit_tests)
  local prog
  for prog in starter agent; do
    if ninja -C "$build" -t query "$prog" >/dev/null 2>&1; then targets+=("$prog"); fi
  done
  echo "mips64el: building ${targets[*]}"
  cmake --build --preset mips64el -j "$(nproc)" --target "${targets[@]}"
}

check_machine() {
  local f out bad=0
  for f in "$build/libhadoop.so" "$build/libhost.so" "$@"; do
    out=$(file -b "$f")
    echo "mips64el: $f: $out"
    case $out in
      "ELF 64-bit LSB "*"MIPS, MIPS64"*) ;;
      *) echo "mips64el: $f is not a little-endian MIPS64 ELF" >&2; bad=1 ;;
    esac
  done
  return $bad
}

# The unit label must hold the same tests here as in the native build: a
# suite that fails to build or to list its tests under qemu would otherwise
# just vanish from the run.
compare_with_native() {
  local native=build/asan
  if [ ! -f "$native/CTestTestfile.cmake" ]; then
    echo "mips64el: no native build at $native, unit list not compared"
    return 0
  fi
  if ! diff <(unit_tests_of "$native") <(unit_tests_of "$build"); then
    echo "mips64el: the unit tests differ from those of the native build in $native (< native, > mips64el); is it built from this tree?" >&2
    return 1
  fi
  echo "mips64el: $(unit_tests_of "$build" | wc -l) unit tests, the same as the native build"
}

case ${1:-} in
  prepare)
    bash scripts/mips64el-sysroot.sh --check
    ;;
  run)
    t0=$SECONDS
    timed configure cmake --preset mips64el
    timed build build_targets
    mapfile -t programs < <(find "$build" -path '*/CMakeFiles' -prune -o \
      -type f \( -name starter -o -name agent \) -print)
    check_machine "${programs[@]}"
    timed "unit tests under qemu" ctest --preset mips64el -L unit -j "$(nproc)"
    compare_with_native
    echo "mips64el: step took $((SECONDS - t0)) s"
    ;;
  *)
    echo "usage: $0 prepare|run" >&2
    exit 2
    ;;
esac
