#!/usr/bin/env bash
# Backup and restore throughput of the "hadoop" servant through `agent`,
# beside the floor (bench/hdfs_floor.cpp) and tar of the same tree on the
# same disk, measured in the same run.
#
#   bench/hdfs_servant_bench.sh [backup|restore|all] [--build-dir DIR]
#       [--no-build] [--trees large,small] [--channels 1,4] [--work-dir DIR]
#       [--scale F] [--repeat N]
#
# It builds what it runs (the programs, the module, the peers and the floor)
# in the build tree (default build/default) unless --no-build.
#
# Trees, written into the fake cluster (its tree/ directory is what tar reads):
#   large  4 files of 512 MiB
#   small  20,000 files of 4 KiB in 200 directories
# --scale F multiplies the sizes (large) and counts (small), e.g. 0.01 for a
# quick check. Each figure is the best of N rounds (default 3): the machine
# is shared, and the best round is the one least disturbed.
#
# Conditions: nothing is dropped from the page cache (that needs privileges
# the benchmark does not assume): the tree is warm from being written; ours
# and the floor run each step back to back, each first in every other
# round (a step right after large deletions runs slower), and tar after
# them, all warm; the file system is synced before each timed step, so no
# step pays for an earlier one's writeback.
# Each backup and restore (ours, the floor's) and tar -xf runs once untimed
# right before its timed run, whose output it then removes: the timed run
# fills page cache that was just freed. A VM that reports free memory to
# its host (Linux page_reporting) hands back pages freed a few seconds
# earlier only through the host, several times slower to fill; without
# this, whichever step followed a pause paid for it, ours and the floor's
# alike.
# The backup-set writer syncs its files before it reports success, so the
# tar archive is synced too ("tar+sync"); raw tar is shown beside it. Compression none, no snapshot
# (a snapshot of the fake cluster is a full copy, unlike a real NameNode's).
# The floor does the least work the fake libhdfs allows with the same
# durability and integrity work as ours (local files synced with their
# directory, XXH3 per file, compression none), with as many threads as ours
# has channels: what ours costs beyond the storage library's own cost.
# Peak RSS: "RSS" is the maximum resident set size that wait4(2) reports for
# agent through /usr/bin/time -f %M; it covers the children agent waited
# for, so it is the larger of agent's and its servant's (the `starter`
# child, which does the work). "VmHWM" is the largest peak RSS read from
# /proc for the agent's process tree every 0.1 s, as a check.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=all build_dir=build/default build=1 trees=large,small channel_list=1,4 work_parent=${TMPDIR:-/tmp} scale=1 repeat=3
while [ $# -gt 0 ]; do
  case $1 in
    backup | restore | all) mode=$1 ;;
    --build-dir) build_dir=${2:?}; shift ;;
    --no-build) build=0 ;;
    --trees) trees=${2:?}; shift ;;
    --channels) channel_list=${2:?}; shift ;;
    --work-dir) work_parent=${2:?}; shift ;;
    --scale) scale=${2:?}; shift ;;
    --repeat) repeat=${2:?}; shift ;;
    -h | --help) sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ $scale =~ ^[0-9]*\.?[0-9]+$ && $repeat =~ ^[1-9][0-9]*$ ]] || { echo "--scale and --repeat take numbers" >&2; exit 2; }

# shellcheck source=scripts/lib/hadoop_peers.sh
source scripts/lib/hadoop_peers.sh
[ "$build" = 0 ] || hp_build "$build_dir" hdfs_floor
HP_BUILD=$(cd "$build_dir" && pwd)
HP_POLL_SECONDS=0.1
HP_QUIET_PROGRESS=1
[ -x /usr/bin/time ] || hp_die "/usr/bin/time is missing (scripts/install-deps.sh installs it)"
[ -x "$HP_BUILD/bench/hdfs_floor" ] || hp_die "$HP_BUILD/bench/hdfs_floor is missing: build the hdfs_floor target"

# Runs the agent under /usr/bin/time; sets RUN_S, RUN_RSS (MiB, wait4) and
# RUN_HWM (MiB, /proc).
run_timed() {
  HP_AGENT_PREFIX=(/usr/bin/time -f %M -o "$HP_WORK/maxrss")
  hp_run_agent "$@" >&2
  RUN_S=$HP_SECONDS
  RUN_RSS=$(($(tail -n 1 "$HP_WORK/maxrss") / 1024))
  RUN_HWM=$((HP_PEAK_RSS_KB / 1024))
}

scaled() { awk -v n="$1" -v f="$scale" 'BEGIN {v = int(n * f); print (v < 1 ? 1 : v)}'; }

# tree name -> "count size dirs"
tree_shape() {
  case $1 in
    large) echo "4 $(scaled $((512 << 20))) 1" ;;
    small) echo "$(scaled 20000) 4096 200" ;;
    *) hp_die "unknown tree '$1' (large or small)" ;;
  esac
}

# Needs the tree and ours' and the floor's sets side by side (or the tar
# archive), for restores a restored tree beside them (or tar's extraction),
# with room to spare, plus a tenth for file system overhead.
check_disk() {
  local need=0 t count size dirs copies=3
  [ "$mode" = backup ] || copies=5
  for t in ${trees//,/ }; do
    read -r count size dirs <<<"$(tree_shape "$t")"
    local n=$(((count * (size > 4096 ? size : 4096)) * copies * 11 / 10))
    [ "$n" -gt "$need" ] && need=$n
  done
  local avail=$(($(df -Pk "$work_parent" | awk 'NR == 2 {print $4}') * 1024))
  if [ "$avail" -lt "$need" ]; then
    echo "not enough free disk in $work_parent: the benchmark needs about $((need >> 20)) MiB" \
      "(tree, backup set, tar copies), $((avail >> 20)) MiB are free; use --work-dir or --scale" >&2
    exit 1
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
per_s() { awk -v n="$1" -v s="$2" 'BEGIN {if (s > 0) printf "%.0f", n / s; else print "-"}'; }

timed() {
  local t0 t1
  hp_now t0
  "$@" || return
  hp_now t1
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", b - a}'
}

# The floor program on the active NameNode, its output dropped. It runs
# under /usr/bin/time as ours does, so both pay for the same programs.
run_floor() {
  /usr/bin/time -f %M -o "$HP_WORK/floor.maxrss" "$HP_BUILD/bench/hdfs_floor" "$1" --host "$HP_NN_HOST" --port "$HP_NN_PORT" --user hdfs \
    --threads "$2" "$3" "$4" >/dev/null
}

rows=()
FORMAT='%-6s %-8s %-11s %8s %9s %9s %8s %8s %8s %8s %8s'
# shellcheck disable=SC2059
row() {
  local cells=("$@")
  while [ ${#cells[@]} -lt 11 ]; do cells+=(""); done
  rows+=("$(printf "$FORMAT" "${cells[@]}")")
}

# best[KEY]: the shortest time of KEY over the rounds; rss[KEY]: the largest.
declare -A best rss
keep() {
  local key=$1 secs=$2 mem=${3:-0}
  if [ -z "${best[$key]:-}" ] || awk -v a="$secs" -v b="${best[$key]}" 'BEGIN {exit !(a < b)}'; then
    best[$key]=$secs
  fi
  rss[$key]=${rss[$key]:-0}
  [ "${rss[$key]}" -ge "$mem" ] || rss[$key]=$mem
}

# Ours with C channels over tree T: its backup into the pool.
ours_backup() {
  local t=$1 c=$2 round=$3
  rm -rf -- "${HP_POOL:?}"/*
  sync -f "$HP_CLUSTER"
  hp_new_activity "bench-b"
  hp_backup_params "$HP_WORK/b.json" bench-b "/$t" "$c" none false
  hp_run_agent hadoop.backup "$HP_WORK/b.json" bench-b "$HP_WORK/b.reply" >&2
  rm -rf -- "${HP_POOL:?}"/*
  sync -f "$HP_CLUSTER"
  hp_new_activity "bench-b"
  echo "    round $round: backup, $c channel(s)" >&2
  run_timed hadoop.backup "$HP_WORK/b.json" bench-b "$HP_WORK/b.reply"
  keep "backup $c" "$RUN_S" "$RUN_RSS"
  keep "backup $c hwm" 0 "$RUN_HWM"
}

# Ours restoring the pool's set with C channels to /restored.
ours_restore() {
  local t=$1 c=$2 round=$3
  hp_restore_params "$HP_WORK/r.json" bench-r /restored "$c"
  hp_new_activity "bench-r"
  hp_run_agent hadoop.restore "$HP_WORK/r.json" bench-r "$HP_WORK/r.reply" >&2
  hp_remove_tree restored
  sync -f "$HP_CLUSTER"
  hp_new_activity "bench-r"
  echo "    round $round: restore, $c channel(s)" >&2
  run_timed hadoop.restore "$HP_WORK/r.json" bench-r "$HP_WORK/r.reply"
  keep "restore $c" "$RUN_S" "$RUN_RSS"
  keep "restore $c hwm" 0 "$RUN_HWM"
  hp_compare_trees "/$t" "/restored/$t" >/dev/null || hp_die "restored tree differs from /$t"
  hp_remove_tree restored
}

# The floor with C threads over tree T: its backup into local files.
floor_backup() {
  local t=$1 c=$2 round=$3 dir=$HP_WORK/floor secs
  rm -rf -- "$dir"
  mkdir -p "$dir"
  sync -f "$HP_CLUSTER"
  run_floor backup "$c" "/$t" "$dir" || hp_die "the floor's backup failed"
  rm -rf -- "$dir"
  mkdir -p "$dir"
  sync -f "$HP_CLUSTER"
  echo "    round $round: floor backup, $c thread(s)" >&2
  secs=$(timed run_floor backup "$c" "/$t" "$dir") || hp_die "the floor's backup failed"
  keep "floor backup $c" "$secs"
}

# The floor restoring its local files with C threads to /floor.
floor_restore() {
  local t=$1 c=$2 round=$3 dir=$HP_WORK/floor secs
  sync -f "$HP_CLUSTER"
  echo "    round $round: floor restore, $c thread(s)" >&2
  run_floor restore "$c" "$dir" /floor >/dev/null || hp_die "the floor's restore failed"
  hp_remove_tree floor
  sync -f "$HP_CLUSTER"
  secs=$(timed run_floor restore "$c" "$dir" /floor) || hp_die "the floor's restore failed"
  keep "floor restore $c" "$secs"
  hp_compare_trees "/$t" "/floor/$t" >&2 || hp_die "the floor's restored tree differs from /$t"
  hp_remove_tree floor
}

# Runs step S (backup or restore) of ours and of the floor back to back,
# ours first in odd rounds and the floor first in even ones: a step that
# follows large deletions (the previous round's, or tar's) runs slower on
# this kind of disk, and each side gets its turn at that.
pair() {
  local s=$1 t=$2 c=$3 round=$4
  if ((round % 2)); then
    "ours_$s" "$t" "$c" "$round"
    "floor_$s" "$t" "$c" "$round"
  else
    "floor_$s" "$t" "$c" "$round"
    "ours_$s" "$t" "$c" "$round"
  fi
}

# One round over tree T: for each channel count, ours' backup beside the
# floor's with as many threads, then both restores; then tar and tar's
# extraction, each after a sync.
bench_round() {
  local t=$1 round=$2 c tar_file=$HP_WORK/$1.tar untar=$HP_WORK/untar
  for c in ${channel_list//,/ }; do
    pair backup "$t" "$c" "$round"
    [ "$mode" = backup ] || pair restore "$t" "$c" "$round"
    rm -rf -- "${HP_POOL:?}"/* "$HP_WORK/floor"
  done
  echo "    round $round: tar -cf, tar -xf" >&2
  sync -f "$HP_CLUSTER"
  keep tar "$(timed tar -cf "$tar_file" -C "$HP_CLUSTER/tree" "$t")"
  rm -f -- "$tar_file"
  sync -f "$HP_CLUSTER"
  keep tar+sync "$(timed bash -c 'tar -cf "$1" -C "$2" "$3" && sync "$1"' _ "$tar_file" "$HP_CLUSTER/tree" "$t")"
  mkdir -p "$untar"
  tar -xf "$tar_file" -C "$untar"
  rm -rf -- "$untar"
  mkdir -p "$untar"
  sync -f "$HP_CLUSTER"
  keep untar "$(timed tar -xf "$tar_file" -C "$untar")"
  rm -rf -- "$tar_file" "$untar"
}

bench_tree() {
  local t=$1 count size dirs files bytes c r
  read -r count size dirs <<<"$(tree_shape "$t")"
  echo "==> tree $t: $count files of $size bytes in $dirs directories" >&2
  hp_fill_tree files "/$t" --count "$count" --size "$size" --dirs "$dirs" >/dev/null
  files=$count
  bytes=$((count * size))
  best=() rss=()
  for ((r = 1; r <= repeat; r++)); do bench_round "$t" "$r"; done

  local step who key
  for step in backup restore; do
    [ "$mode" = all ] || [ "$mode" = "$step" ] || continue
    for c in ${channel_list//,/ }; do
      key="$step $c"
      row "$t" "$step" "ours ${c}ch" "${best[$key]}" "$(hp_rate "$bytes" "${best[$key]}")" \
        "$(per_s "$files" "${best[$key]}")" "" "" "" "${rss[$key]}" "${rss["$key hwm"]}"
    done
    for c in ${channel_list//,/ }; do
      key="floor $step $c"
      row "$t" "$step" "floor ${c}th" "${best[$key]}" "$(hp_rate "$bytes" "${best[$key]}")" \
        "$(per_s "$files" "${best[$key]}")"
    done
    if [ "$step" = backup ]; then
      for who in tar tar+sync; do
        row "$t" backup "$who" "${best[$who]}" "$(hp_rate "$bytes" "${best[$who]}")" \
          "$(per_s "$files" "${best[$who]}")"
      done
      for c in ${channel_list//,/ }; do
        row "$t" backup "ratio ${c}ch" "" "" "" "$(ratio "${best[floor backup $c]}" "${best[backup $c]}")" \
          "$(ratio "${best[tar+sync]}" "${best[backup $c]}")" "$(ratio "${best[tar]}" "${best[backup $c]}")"
      done
    else
      row "$t" restore "tar -xf" "${best[untar]}" "$(hp_rate "$bytes" "${best[untar]}")" \
        "$(per_s "$files" "${best[untar]}")"
      for c in ${channel_list//,/ }; do
        row "$t" restore "ratio ${c}ch" "" "" "" "$(ratio "${best[floor restore $c]}" "${best[restore $c]}")" \
          "" "$(ratio "${best[untar]}" "${best[restore $c]}")"
      done
    fi
  done
  hp_remove_tree "$t"
}

check_disk
hp_setup "$work_parent"
HP_NN_HOST=$("$HP_PY" scripts/lib/servant_params.py field "$HP_PEERS_JSON" namenodes 0 host)
HP_NN_PORT=$("$HP_PY" scripts/lib/servant_params.py field "$HP_PEERS_JSON" namenodes 0 rpc_port)
for t in ${trees//,/ }; do
  bench_tree "$t"
done

echo
echo "hdfs servant benchmark ($mode), build $HP_BUILD, work dir on $(df -P "$work_parent" | awk 'NR == 2 {print $1}')"
# shellcheck disable=SC2059
printf "$FORMAT\n" tree step who seconds MB/s files/s "x floor" "x tar+s" "x tar" "RSS MiB" "VmHWM"
printf '%s\n' "${rows[@]}"
echo "x floor: the floor's time over ours with as many threads as channels (1: as fast as the"
echo "storage library allows); x tar+s, x tar: tar's time over ours (above 1: faster than tar);"
echo "RSS MiB: wait4 maxrss of agent and the servant it waited for; VmHWM: largest peak RSS"
echo "polled from /proc (MiB)"
