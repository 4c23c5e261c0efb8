#!/usr/bin/env bash
# The fixed cost of one "hadoop" servant call through `agent`, in figures
# the machine's load does not move: instructions per process (callgrind,
# following agent into the starter it spawns) and system calls per process
# (strace), plus the wall time of the call as a secondary figure.
#
#   bench/servant_call_cost.sh [--build-dir DIR] [--no-build] [--work-dir DIR]
#       [--call noop|restore] [--files N] [--keep DIR]
#
# It builds what it runs in the build tree (default build/default) unless
# --no-build.
#
# Calls:
#   noop     the connection test that lists an empty directory through
#            libhdfs: start agent and starter, load the module (and with it
#            libhdfs), answer, exit
#   restore  a restore of N small files (default 10) backed up just before
# --keep DIR leaves the callgrind and strace files in DIR (for
# callgrind_annotate and a look at the system calls) instead of deleting them.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/default build=1 work_parent=${TMPDIR:-/tmp} call=noop files=10 keep=""
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=${2:?}; shift ;;
    --no-build) build=0 ;;
    --work-dir) work_parent=${2:?}; shift ;;
    --call) call=${2:?}; shift ;;
    --files) files=${2:?}; shift ;;
    --keep) keep=${2:?}; shift ;;
    -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ $call =~ ^(noop|restore)$ ]] || { echo "--call takes noop or restore" >&2; exit 2; }
[[ $files =~ ^[1-9][0-9]*$ ]] || { echo "--files takes a positive number" >&2; exit 2; }
for tool in valgrind strace; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# shellcheck source=scripts/lib/hadoop_peers.sh
source scripts/lib/hadoop_peers.sh
[ "$build" = 0 ] || hp_build "$build_dir"
HP_BUILD=$(cd "$build_dir" && pwd)
HP_QUIET_PROGRESS=1
hp_setup "$work_parent"
out=${keep:-$HP_WORK/cost}
mkdir -p "$out"

params=$HP_WORK/params.json
case $call in
  noop)
    method=hadoop.servant.test
    hp_fill_tree files /empty --count 0 >/dev/null
    "$HP_PY" "$HP_LIB_DIR/servant_params.py" test-rpc "$HP_PEERS_JSON" "$HP_BACKUPD_JSON" "$params" /empty ;;
  restore)
    method=hadoop.restore
    hp_fill_tree files /small --count "$files" --size 4096 --dirs 1 >/dev/null
    hp_new_activity cost-b
    hp_backup_params "$HP_WORK/b.json" cost-b /small 1 none false
    hp_run_agent hadoop.backup "$HP_WORK/b.json" cost-b "$HP_WORK/b.reply" >&2 || hp_die "the backup failed"
    hp_restore_params "$params" cost-r /restored 1 ;;
esac

# One call of the agent with PREFIX... before it; its reply is dropped.
# The restore's target goes before each call, so every call restores anew.
call_once() {
  hp_remove_tree restored
  [ "$call" != restore ] || hp_new_activity cost-r
  "$@" "$HP_BUILD/agent" servant "$method" "$params" >"$HP_WORK/reply" 2>"$HP_WORK/agent.err" || true
  grep -q '"code"\|"result"\|"restored\|{' "$HP_WORK/reply" || { cat "$HP_WORK/agent.err" >&2; hp_die "no reply"; }
}

# The program a trace file belongs to: the base name of its first exec.
program_of_callgrind() { awk '/^cmd:/ {sub(/^cmd: */, ""); split($1, a, "/"); print a[length(a)]; exit}' "$1"; }
program_of_strace() { awk -F'"' '/execve\(/ && !/ENOENT/ {n = split($2, a, "/"); print a[n]; exit}' "$1"; }

echo "instructions (callgrind, per process):"
call_once valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$out/callgrind.%p" -q
total=0
for f in "$out"/callgrind.*; do
  ir=$(awk '/^(summary|totals):/ {print $2; exit}' "$f")
  printf '  %-10s %12s\n' "$(program_of_callgrind "$f")" "$ir"
  total=$((total + ir))
done
printf '  %-10s %12s\n' total "$total"

echo "system calls (strace, per process, its threads included):"
call_once strace -f -qq -o "$out/strace"
# Each thread's calls go to the process that made the thread; a process is
# named by the program it executed (a spawned child before its exec counts
# as its own). A call that another thread's call split is counted once.
awk '
  # A thread can make its first call before its parent sees the clone
  # return: calls are counted per thread and gathered by process at the end.
  function owner(pid) { while ((pid in proc) && proc[pid] != pid) pid = proc[pid]; return pid }
  {
    pid = $1
    if (!(pid in proc)) proc[pid] = pid
    if ($0 ~ /^[0-9]+ +(\+\+\+|---)/) next
    if ($0 ~ /execve\(/ && $0 !~ /ENOENT/ && match($0, /"[^"]*"/)) {
      n = split(substr($0, RSTART + 1, RLENGTH - 2), a, "/"); name[pid] = a[n]
    }
    if ($0 ~ /clone3?\(/ && $0 ~ /<unfinished/) pending[pid] = ($0 ~ /CLONE_THREAD/)
    if ($0 ~ /clone3?( resumed>|\()/ && match($0, /= [0-9]+$/)) {
      child = substr($0, RSTART + 2) + 0
      thread = ($0 ~ /<\.\.\. clone3? resumed>/) ? pending[pid] : ($0 ~ /CLONE_THREAD/)
      proc[child] = thread ? pid : child
    }
    if ($0 !~ / resumed>/) calls[pid]++
  }
  END {
    for (p in calls) per[owner(p)] += calls[p]
    for (p in per) { printf "  %-10s %12d\n", (p in name) ? name[p] : "pid " p, per[p]; total += per[p] }
    printf "  %-10s %12d\n", "total", total
  }' "$out/strace"

best=""
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  call_once
  t=$((($(date +%s%N) - t0) / 1000000))
  [ -n "$best" ] && [ "$best" -le "$t" ] || best=$t
done
echo "wall time of the call, best of 5: $best ms (a secondary figure: it moves with the machine's load)"
