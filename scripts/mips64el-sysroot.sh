#!/usr/bin/env bash
# Builds the mips64el sysroot the cross build compiles, links and runs its
# tests against: Debian's own mips64el packages of every library the native
# build uses, unpacked (not configured) with mmdebstrap.
#
#   scripts/mips64el-sysroot.sh PACKAGE...   the native build's packages; the
#                                            lib*-dev ones go into the sysroot
#   scripts/mips64el-sysroot.sh --check      exit 1 when no sysroot is there
#
# The sysroot lives at $MIPS_SYSROOT (default /opt/mips64el-sysroot, the same
# default as cmake/mips64el-linux-gnuabi64.cmake). It is rebuilt only when it
# is missing or was made from another package list.
set -euo pipefail

sysroot=${MIPS_SYSROOT:-/opt/mips64el-sysroot}
stamp=$sysroot/.packages

if [ "${1:-}" = "--check" ]; then
  if [ -f "$stamp" ]; then
    echo "mips64el sysroot: $sysroot"
    exit 0
  fi
  echo "mips64el sysroot missing at $sysroot: run scripts/install-deps.sh" >&2
  exit 1
fi

# The C and C++ runtimes plus the native build's libraries; benchmarks are not
# cross-built.
pkgs=(libc6-dev libstdc++-12-dev)
for p in "$@"; do
  case $p in
    libbenchmark-dev) ;;
    lib*-dev) pkgs+=("$p") ;;
  esac
done
list=$(printf '%s\n' "${pkgs[@]}" | sort -u | paste -sd, -)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$list" ]; then
  echo "mips64el sysroot: present at $sysroot"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

t0=$SECONDS
echo "mips64el sysroot: building $sysroot from $list"
# Build beside the final place and swap in at the end, so an interrupted run
# never leaves a half-made sysroot that looks complete.
tmp=$sysroot.new
$SUDO rm -rf "$tmp"
# The host's own apt sources, so the sysroot gets the very versions the
# native build uses.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources+=("$f")
done
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
$SUDO mmdebstrap --quiet --variant=extract --architectures=mips64el \
  --include="$list" "$suite" "$tmp" "${sources[@]}"

# Absolute symlinks (libfoo.so -> /usr/lib/...) would point into the host's
# own tree once the compiler looks at them from outside; make them relative.
find "$tmp" -path "$tmp/dev" -prune -o -type l -lname '/*' -print |
  while read -r l; do
    $SUDO ln -sfn "$(realpath -m --relative-to="$(dirname "$l")" "$tmp$(readlink "$l")")" "$l"
  done

echo "$list" | $SUDO tee "$tmp/.packages" >/dev/null
$SUDO rm -rf "$sysroot"
$SUDO mv "$tmp" "$sysroot"
echo "mips64el sysroot: built in $((SECONDS - t0)) s ($(du -sh "$sysroot" | cut -f1))"
