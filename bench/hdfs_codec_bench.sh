#!/usr/bin/env bash
# Restore of one file of zeros backed up with each compression, through the
# "hadoop" servant: where a codec's decoding, not the disk, sets the time.
#
#   bench/hdfs_codec_bench.sh [--build-dir DIR] [--no-build] [--work-dir DIR]
#       [--size-mib N] [--codecs lzop,zstd] [--repeat N]
#
# It builds what it runs in the build tree (default build/default) unless
# --no-build.
#
# One file of N MiB (default 3072) of zero bytes in the fake cluster; per
# codec one backup (1 channel, no snapshot), then N timed restores (default
# 3), each after a sync; the best round is shown. "user s" and "sys s" are
# the CPU that wait4(2) reports for agent and the servant it waited for
# (/usr/bin/time), "RSS MiB" its maximum resident set. The last line is each
# codec's restore time over the first codec's.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/default build=1 work_parent=${TMPDIR:-/tmp} size_mib=3072 codecs=lzop,zstd repeat=3
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=${2:?}; shift ;;
    --no-build) build=0 ;;
    --work-dir) work_parent=${2:?}; shift ;;
    --size-mib) size_mib=${2:?}; shift ;;
    --codecs) codecs=${2:?}; shift ;;
    --repeat) repeat=${2:?}; shift ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ $size_mib =~ ^[1-9][0-9]*$ && $repeat =~ ^[1-9][0-9]*$ ]] || { echo "--size-mib and --repeat take whole numbers" >&2; exit 2; }

# shellcheck source=scripts/lib/hadoop_peers.sh
source scripts/lib/hadoop_peers.sh
[ "$build" = 0 ] || hp_build "$build_dir"
HP_BUILD=$(cd "$build_dir" && pwd)
HP_POLL_SECONDS=0.1
HP_QUIET_PROGRESS=1
[ -x /usr/bin/time ] || hp_die "/usr/bin/time is missing (scripts/install-deps.sh installs it)"

# The file, its restored copy and a tenth for file system overhead.
need=$((size_mib * 2 * 11 / 10))
avail=$(($(df -Pk "$work_parent" | awk 'NR == 2 {print $4}') / 1024))
[ "$avail" -ge "$need" ] || hp_die "the benchmark needs about $need MiB in $work_parent, $avail MiB are free; use --work-dir or --size-mib"

hp_setup "$work_parent"
echo "==> one file of $size_mib MiB of zeros" >&2
hp_fill_tree files /zeros --count 1 --size $((size_mib << 20)) --zeros >/dev/null

FORMAT='%-6s %9s %9s %9s %9s %9s %8s'
rows=()
first_best=
for codec in ${codecs//,/ }; do
  rm -rf -- "${HP_POOL:?}"/*
  sync -f "$HP_CLUSTER"
  hp_new_activity "codec-b"
  hp_backup_params "$HP_WORK/b.json" codec-b /zeros 1 "$codec" false
  echo "    $codec: backup" >&2
  hp_run_agent hadoop.backup "$HP_WORK/b.json" codec-b "$HP_WORK/b.reply" >&2 || hp_die "the $codec backup failed"
  backup_s=$HP_SECONDS
  best= best_user= best_sys= best_rss=
  for ((r = 1; r <= repeat; r++)); do
    sync -f "$HP_CLUSTER"
    hp_new_activity "codec-r"
    hp_restore_params "$HP_WORK/r.json" codec-r /restored 1
    echo "    $codec: restore, round $r" >&2
    HP_AGENT_PREFIX=(/usr/bin/time -f "%U %S %M" -o "$HP_WORK/usage")
    hp_run_agent hadoop.restore "$HP_WORK/r.json" codec-r "$HP_WORK/r.reply" >&2 || hp_die "the $codec restore failed"
    HP_AGENT_PREFIX=()
    hp_compare_trees /zeros /restored/zeros >/dev/null || hp_die "the $codec restore differs from /zeros"
    hp_remove_tree restored
    read -r user sys rss_kb < <(tail -n 1 "$HP_WORK/usage")
    if [ -z "$best" ] || awk -v a="$HP_SECONDS" -v b="$best" 'BEGIN {exit !(a < b)}'; then
      best=$HP_SECONDS best_user=$user best_sys=$sys best_rss=$((rss_kb / 1024))
    fi
  done
  [ -n "$first_best" ] || first_best=$best
  # shellcheck disable=SC2059
  rows+=("$(printf "$FORMAT" "$codec" "$backup_s" "$best" "$(hp_rate $((size_mib << 20)) "$best")" \
    "$best_user" "$best_sys" "$best_rss")")
  ratios+="$codec $(awk -v a="$best" -v b="$first_best" 'BEGIN {printf "%.2f", a / b}')  "
done

echo
echo "hdfs codec benchmark: restore of $size_mib MiB of zeros, 1 channel, build $HP_BUILD"
# shellcheck disable=SC2059
printf "$FORMAT\n" codec "backup s" "restore s" MB/s "user s" "sys s" "RSS MiB"
printf '%s\n' "${rows[@]}"
echo "restore time over the first codec's: $ratios"
