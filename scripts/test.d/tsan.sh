#!/usr/bin/env bash
# The concurrency suites (task scheduler, backup-set writer and reader) under
# ThreadSanitizer: configures the tsan preset, builds only their test targets
# and runs their tests. Nothing to do before the main builds.
set -euo pipefail
cd "$(dirname "$0")/../.."

TARGETS=(models_task_unit host_mtf_unit)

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
regex=$(printf '^%s\\.|' "${TARGETS[@]}")
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --preset tsan -R "${regex%|}" -j4
echo "tsan: concurrency tests built and run in $((SECONDS - t0)) s"
