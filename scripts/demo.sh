#!/usr/bin/env bash
# Backs up a sample HDFS tree and restores it elsewhere in the cluster, end
# to end, as the product runs jobs: the fake HDFS cluster and its NameNode
# HTTP peer stand in for a real cluster, the backup-server peer for the
# backup server (cluster record, minor resource, storage pool, catalog).
# A backup job runs through `agent job` (the module's job road: executor,
# "hadoop.backup" in the "hadoop" servant, commit to the catalog), then a
# restore job of the set it committed, named by its catalog id, into
# /restored. Shows the progress, compares the two trees (content, owner,
# group, mode, times) and prints the figures. Then the same for a small
# Hive database and a small HBase table (a full and an incremental backup
# job with rows put and deleted between them, a restore job of the chain
# after the table is dropped; the `hbase` stand-in over the same cluster, a
# real ZooKeeper server on a free loopback port). Exit status 0 when all
# three match their source.
#
#   scripts/demo.sh [--no-install] [--no-build] [--build-dir DIR] [--keep DIR]
#                   [--big-kib N] [--channels N] [--compression none|lzop|zstd]
#
# --no-install   skip scripts/install-deps.sh (for reruns)
# --no-build     use the build as it is (the default preset's unless --build-dir)
# --build-dir    a build tree made from this source (build/asan works too);
#                the demo builds only the programs, the module and the peers
#                it runs (a tree other than build/default must be configured)
# --keep DIR     work in DIR (new or empty) and leave it: job definitions,
#                host settings, servant and agent configurations, the peers'
#                addresses, sample params and DIR/HOW-TO-RUN.txt, which says
#                how to run `agent job`, `agent servant` and `agent request`
#                by hand; from a terminal, the peers stay up until Enter
# --big-kib      size of the largest sample file (default 3072 KiB)
set -euo pipefail
cd "$(dirname "$0")/.."

install=1 build=1 build_dir=build/default keep="" big_kib=3072 channels=3 compression=zstd
while [ $# -gt 0 ]; do
  case $1 in
    --no-install) install=0 ;;
    --no-build) build=0 ;;
    --build-dir) build_dir=${2:?--build-dir needs a directory}; shift ;;
    --keep) keep=${2:?--keep needs a directory}; shift ;;
    --big-kib) big_kib=${2:?}; shift ;;
    --channels) channels=${2:?}; shift ;;
    --compression) compression=${2:?}; shift ;;
    -h | --help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ $big_kib =~ ^[0-9]+$ && $channels =~ ^[1-9][0-9]*$ ]] || { echo "--big-kib and --channels take numbers" >&2; exit 2; }

if [ "$install" = 1 ]; then
  echo "==> installing the Debian packages (scripts/install-deps.sh)"
  bash scripts/install-deps.sh
fi
# shellcheck source=scripts/lib/hadoop_peers.sh
source scripts/lib/hadoop_peers.sh
if [ "$build" = 1 ]; then
  echo "==> building what the demo runs in $build_dir"
  hp_build "$build_dir"
fi

HP_BUILD=$(cd "$build_dir" && pwd)
HP_KEEP_DIR=$keep

# What a kept directory adds for runs by hand: the environment the agent ran
# with, sample params of a servant call and of a management request, and how
# to use them.
keep_by_hand() {
  "$HP_PY" scripts/lib/servant_params.py samples "$HP_PEERS_JSON" "$HP_BACKUPD_JSON" "$HP_WORK" "$HP_HOST_UUID" /data
  {
    echo "# The environment the demo's agent ran with: source it before a run by hand."
    printf 'export %s=%q\n' VANTREL3_ROOT "$VANTREL3_ROOT" COMPONENT "$COMPONENT" HIVE_HOME "$HIVE_HOME" \
      HBASE_HOME "$HBASE_HOME" JAVA_HOME "$JAVA_HOME" HADOOP_HOME "$HADOOP_HOME"
    printf 'AGENT=%q\nACTIVITY_TOOL=%q\n' "$HP_BUILD/agent" "$HP_BUILD/testing/activity/activity_tool"
  } >"$HP_WORK/env.sh"
  cat >"$HP_WORK/HOW-TO-RUN.txt" <<EOF
What the demo made, kept for runs by hand

  env.sh                    the environment the agent ran with (product root
                            root/, the Hive and HBase homes) and the paths of
                            agent and activity_tool
  host-settings.json        host settings for "agent -s": the backup-server
                            peer's address and access key (a private file)
  backup-job.json restore-job.json hive-backup.json hive-restore.json
  hbase-full.json hbase-incremental.json hbase-restore.json
                            the job definitions the demo ran
  root/etc/opt/kelvora/vantrel3/agent/servant/hadoop/svc.conf
                            the "hadoop" servant's configuration
  root/etc/opt/kelvora/vantrel3/agent/websvcs/hadoop.conf
                            the agent's configuration (management methods)
  root/etc/opt/kelvora/vantrel3/agent/libhdfs.conf
                            the libhdfs the servant loads (the fake one)
  peers/peers.json          the fake cluster: its NameNodes' RPC and HTTP
                            ports and its directory
  backupd/port              the backup-server peer's port (its catalog,
                            records and pool: backupd/work, pool/)
  fs-ls.json list.json      params of a servant call and of a management
                            request

The peers live only as long as the demo: run these while it waits for Enter
(it waits when started from a terminal). To have them again, run the demo
once more with a new directory:

  scripts/demo.sh --no-install --no-build --keep NEW_DIR

Then, in another shell:

  cd $HP_WORK && . ./env.sh

A job (a fresh activity record first; exit status 0 success, 1 failure):

  "\$ACTIVITY_TOOL" create demo-backup
  "\$AGENT" -s host-settings.json job backup-job.json

restore-job.json names the set the demo's backup committed by its catalog
id and restores it over /restored.

One request to the "hadoop" servant (a listing of /data):

  "\$AGENT" servant hadoop.fs fs-ls.json

One management request as the operator's web service sends it (browse /data
of the demo's cluster):

  "\$AGENT" -s host-settings.json request hadoop.list list.json
EOF
}
hp_setup

# ZooKeeper (the Debian package's server) for the HBase step, started now
# so that it is up by then; stopped on exit with the other peers.
hb_stop_zookeeper() {
  [ -n "${HB_ZK_PID:-}" ] || return 0
  kill -TERM "$HB_ZK_PID" 2>/dev/null || true
  wait "$HB_ZK_PID" 2>/dev/null || true
  HB_ZK_PID=
}
HP_CLEANUP_HOOKS+=(hb_stop_zookeeper)
HB_ZK_PORT=$("$HP_PY" scripts/lib/hbase_demo.py zookeeper-conf "$HP_WORK/zookeeper")
/usr/bin/java -Xmx256m -cp /usr/share/java/zookeeper.jar:/usr/share/java/slf4j-simple.jar \
  org.apache.zookeeper.server.ZooKeeperServerMain "$HP_WORK/zookeeper/zoo.cfg" \
  </dev/null >"$HP_WORK/zookeeper/server.log" 2>&1 &
HB_ZK_PID=$!

echo "==> fake HDFS cluster up: $(tr -d '\n' <"$HP_PEERS_JSON")"
echo "==> writing the sample tree /data"
sample=$(hp_fill_tree demo /data --big-kib "$big_kib")
files=$("$HP_PY" scripts/lib/servant_params.py field <(echo "$sample") files)
bytes=$("$HP_PY" scripts/lib/servant_params.py field <(echo "$sample") bytes)
echo "    $files files, $bytes bytes, $("$HP_PY" scripts/lib/servant_params.py field <(echo "$sample") dirs) directories"

hp_job_setup /data
echo "==> backup job (agent job): /data, snapshot, $channels channels, compression $compression"
"$HP_PY" scripts/lib/servant_params.py backup-job "$HP_WORK/backup-job.json" --definition demo-backup \
  --host "$HP_HOST_UUID" --resource "$HP_RESOURCE" --pool "$HP_POOL_UUID" \
  --channels "$channels" --compression "$compression" --snapshot true
hp_new_activity demo-backup
hp_run_agent_job backup "$HP_WORK/backup-job.json" demo-backup "$HP_WORK/backup.events"
backup_s=$HP_SECONDS
"$HP_PY" scripts/lib/servant_params.py newest-set "$HP_BACKUPD_JSON" "$HP_WORK/set.json"
catalog_id=$("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/set.json" catalog_id)
set_size=$("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/set.json" backup_set_size)
stored=$("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/set.json" storages 0 backup_set_storage_size)
echo "    committed backup set: catalog id $catalog_id, $(find "$HP_POOL" -type f | wc -l) files in the pool, $stored bytes stored"

echo "==> restore job (agent job): catalog id $catalog_id into /restored ($channels channels)"
"$HP_PY" scripts/lib/servant_params.py restore-job "$HP_WORK/restore-job.json" --definition demo-restore \
  --host "$HP_HOST_UUID" --catalog-id "$catalog_id" --target /restored --channels "$channels"
hp_new_activity demo-restore
hp_run_agent_job restore "$HP_WORK/restore-job.json" demo-restore "$HP_WORK/restore.events"
restore_s=$HP_SECONDS

echo "==> comparing /data with /restored/data (content, owner, group, mode, modification times;"
echo "    the top directory's time is the snapshot's, as HDFS reports a snapshot root)"
status=0
hp_compare_trees /data /restored/data snapshot || status=1

echo "==> Hive: backup job of database shop (2 tables), drop it, restore job of the set, compare"
"$HP_PY" scripts/lib/hive_demo.py setup "$HP_WORK" "$HP_BACKUPD_JSON" "$HP_PEERS_JSON" "$HP_CLUSTER" \
  "$HP_HOST_UUID" res-hive "$HP_POOL_UUID"
export HIVE_HOME=$HP_WORK/hive/hive
hp_new_activity demo-hive-backup
hp_run_agent_job hive-backup "$HP_WORK/hive-backup.json" demo-hive-backup "$HP_WORK/hive-backup.events"
"$HP_PY" scripts/lib/servant_params.py newest-set "$HP_BACKUPD_JSON" "$HP_WORK/hive-set.json"
"$HP_PY" scripts/lib/hive_demo.py drop "$HP_WORK" "$HP_CLUSTER"
"$HP_PY" scripts/lib/hive_demo.py restore-def "$HP_WORK" \
  "$("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/hive-set.json" catalog_id)"
hp_new_activity demo-hive-restore
hp_run_agent_job hive-restore "$HP_WORK/hive-restore.json" demo-hive-restore "$HP_WORK/hive-restore.events"
"$HP_PY" scripts/lib/hive_demo.py check "$HP_WORK" "$HP_CLUSTER" || status=1

echo "==> HBase: full and incremental backup jobs of table demo:events (rows put and deleted between),"
echo "    drop it, restore job of the chain, compare"
"$HP_PY" scripts/lib/hbase_demo.py zookeeper-wait "$HB_ZK_PORT" "$HB_ZK_PID" ||
  { tail -n 20 "$HP_WORK/zookeeper/server.log" >&2; hp_die "ZooKeeper did not start"; }
"$HP_PY" scripts/lib/hbase_demo.py setup "$HP_WORK" "$HP_BACKUPD_JSON" "$HP_PEERS_JSON" "$HP_CLUSTER" \
  "$HP_HOST_UUID" res-hbase "$HP_POOL_UUID" "127.0.0.1:$HB_ZK_PORT"
export HBASE_HOME=$HP_WORK/hbase/home JAVA_HOME=$HP_WORK/hbase/home/java HADOOP_HOME=$HP_WORK/hbase/home/hadoop
for kind in full incremental; do
  [ "$kind" = full ] || "$HP_PY" scripts/lib/hbase_demo.py change "$HP_WORK"
  hp_new_activity "demo-hbase-$kind"
  hp_run_agent_job "hbase-$kind" "$HP_WORK/hbase-$kind.json" "demo-hbase-$kind" "$HP_WORK/hbase-$kind.events"
  "$HP_PY" scripts/lib/servant_params.py newest-set "$HP_BACKUPD_JSON" "$HP_WORK/hbase-set.json"
  echo "    committed: $("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/hbase-set.json" type) set," \
    "catalog id $("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/hbase-set.json" catalog_id)"
done
"$HP_PY" scripts/lib/hbase_demo.py drop "$HP_WORK"
"$HP_PY" scripts/lib/hbase_demo.py restore-def "$HP_WORK" \
  "$("$HP_PY" scripts/lib/servant_params.py field "$HP_WORK/hbase-set.json" catalog_id)"
hp_new_activity demo-hbase-restore
hp_run_agent_job hbase-restore "$HP_WORK/hbase-restore.json" demo-hbase-restore "$HP_WORK/hbase-restore.events"
"$HP_PY" scripts/lib/hbase_demo.py check "$HP_WORK" || status=1

echo
printf '%-8s %7s %12s %9s %8s\n' step files bytes seconds MB/s
printf '%-8s %7s %12s %9s %8s\n' backup "$files" "$bytes" "$backup_s" "$(hp_rate "$bytes" "$backup_s")"
printf '%-8s %7s %12s %9s %8s\n' restore "$files" "$bytes" "$restore_s" "$(hp_rate "$bytes" "$restore_s")"
echo "backup set: $set_size bytes, $stored bytes stored (compression $compression)"
if [ "$status" = 0 ]; then
  echo "RESULT: the restored tree, Hive database and HBase table demo:events match the source"
else
  echo "RESULT: the restored tree, Hive database or HBase table demo:events DIFFERS from the source"
fi
if [ -n "$keep" ]; then
  keep_by_hand
  if [ -t 0 ]; then
    echo "==> the peers stay up for runs by hand ($HP_WORK/HOW-TO-RUN.txt); press Enter to stop them"
    read -r _ || true
  fi
fi
exit "$status"
