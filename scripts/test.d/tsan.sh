#!/usr/bin/env bash
# The concurrency suites under ThreadSanitizer: the task scheduler, the
# backup-set writer and reader, the JSON-RPC handler bases, the job templates
# (job threads, progress threads) and the servant calls (parallel calls through the
# starter program), the HBase servant handlers (parallel export and WAL
# replay), the Hive and HBase jobs (parallel servant calls from the job
# side, in process and through the agent), and of the Kerberos suite the
# cases where threads set up clusters side by side.
# Configures the tsan preset, builds only those test targets and runs their
# tests. Nothing to do before the main builds.
set -euo pipefail
cd "$(dirname "$0")/../.."

TARGETS=(models_task_unit host_mtf_unit host_jsonrpc_unit host_servant_e2e hadoop_common_integration job_unit job_e2e
         hadoop_servant_hbase_integration hadoop_job_hive_integration hadoop_job_hive_e2e
         hadoop_job_hbase_integration hadoop_job_hbase_e2e)
# ctest names: every test of a target, or only the listed cases of one.
TESTS=('models_task_unit\.' 'host_mtf_unit\.' 'host_jsonrpc_unit\.' 'host_servant_e2e\.' 'job_unit\.' 'job_e2e\.'
       'hadoop_common_integration\.Kerberos\.(ConcurrentClusters|EachClientKeeps)'
       'hadoop_servant_hbase_integration\.' 'hadoop_job_hive_integration\.' 'hadoop_job_hive_e2e\.'
       'hadoop_job_hbase_integration\.' 'hadoop_job_hbase_e2e\.')

case "${1:-}" in
  prepare)
    exit 0
    ;;
  run)
    ;;
  *)
    echo "usage: $0 prepare|run" >&2
    exit 2
    ;;
esac

t0=$SECONDS
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)" --target "${TARGETS[@]}"
regex=$(printf '^%s|' "${TESTS[@]}")
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --preset tsan -R "${regex%|}" -j "$(nproc)"
echo "tsan: concurrency tests built and run in $((SECONDS - t0)) s"
