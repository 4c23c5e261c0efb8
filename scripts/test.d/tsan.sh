#!/usr/bin/env bash
# The concurrency suites under ThreadSanitizer: configures the tsan preset,
# builds only their test targets and runs their tests (the whole scheduler
# suite; of the Kerberos suite the cases where threads set up clusters side
# by side). Nothing to do before the main builds.
set -euo pipefail
cd "$(dirname "$0")/../.."

TARGETS=(models_task_unit hadoop_common_integration)
# ctest names: every test of a target, or the listed cases of one.
TESTS=('models_task_unit\.' 'hadoop_common_integration\.Kerberos\.(ConcurrentClusters|EachClientKeeps)')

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
cmake --build --preset tsan -j4 --target "${TARGETS[@]}"
regex=$(printf '^%s|' "${TESTS[@]}")
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --preset tsan -R "${regex%|}" -j4
echo "tsan: concurrency tests built and run in $((SECONDS - t0)) s"
