#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite once under
# ASan+UBSan and the end-to-end label once more on the default build, where
# the libhdfs loader uses its production flags (that build makes only what
# the label runs). Prints each step's wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
declare -a step_names=() step_secs=() step_cpu=()
# CPU seconds (user + sys) of every finished child of this shell, builds'
# compilers and tests included: with the wall time it tells how a step would
# fare on a machine with fewer or more cores.
children_cpu() {
  local stat
  read -ra stat </proc/$$/stat
  echo $(((stat[15] + stat[16]) / $(getconf CLK_TCK)))
}
step() {
  local name=$1; shift
  local t0=$SECONDS c0
  c0=$(children_cpu)
  echo "==> $name"
  "$@"
  local secs=$((SECONDS - t0)) cpu=$(($(children_cpu) - c0))
  step_names+=("$name"); step_secs+=("$secs"); step_cpu+=("$cpu")
  echo "<== $name: $secs s, CPU $cpu s"
}
summary() {
  echo "---- step times ($jobs jobs) ----"
  for i in "${!step_names[@]}"; do
    printf '%-28s %5d s  CPU %6d s\n' "${step_names[$i]}" "${step_secs[$i]}" "${step_cpu[$i]}"
  done
}
trap summary EXIT

# A configure that changes nothing must leave the tree up to date: a flag
# that moves between two configures changes every command, and the build
# after each configure would redo the whole tree. Runs ninja for real (its
# dry run always reports the glob check and a CMake rerun) and shows why it
# would build, if it would.
reconfigure_builds_nothing() {
  local preset=$1 explain
  cmake --preset "$preset" >/dev/null
  explain=$(ninja -C "build/$preset" -d explain 2>&1) || { echo "$explain"; return 1; }
  if ! grep -q '^ninja: no work to do' <<<"$explain"; then
    echo "a second configure of $preset made the build redo work:"
    grep -m 20 '^ninja explain:' <<<"$explain"
    return 1
  fi
}

step "install dependencies" bash scripts/install-deps.sh
for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  step "prepare $(basename "$extra" .sh)" bash "$extra" prepare
done

step "configure asan" cmake --preset asan
step "build asan" cmake --build --preset asan -j "$jobs"
step "configure asan again" reconfigure_builds_nothing asan
step "test asan (all but bench)" ctest --preset asan -LE bench -j "$jobs"

# Line tables only (see HADOOP_DEBUG_FLAGS in CMakeLists.txt): a crash's
# backtrace still names file and line, and at -O2 full debug information
# (variable locations) costs much of the compile time. The sanitizer builds
# keep theirs: at -O0 it costs little.
step "configure default" cmake --preset default -DHADOOP_DEBUG_FLAGS=-g1
# Only what the e2e label runs: the other suites ran under the sanitizers.
step "build default (e2e)" cmake --build --preset default -j "$jobs" --target e2e_tests
step "test default (e2e)" ctest --preset default -L e2e -j "$jobs" --no-tests=ignore

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  step "run $(basename "$extra" .sh)" bash "$extra" run
done
