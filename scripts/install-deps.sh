#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run its
# peers. Safe to run again: apt-get skips what is already there.
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config file
  libace-dev libacexml-dev
  libboost1.81-dev libboost-regex1.81-dev
  libkrb5-dev libyajl-dev libcurl4-openssl-dev libssl-dev
  libzookeeper-mt-dev libxxhash-dev libzstd-dev liblzo2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)
PEER_PKGS=(
  python3 python3-gssapi openssl
  procps time
  krb5-kdc krb5-admin-server krb5-user
  zookeeper python3-kazoo
)
# The mips64el cross build: compiler, qemu-user to run its tests, mmdebstrap
# for the sysroot of the target's libraries (built at the end).
CROSS_PKGS=(
  g++-mips64el-linux-gnuabi64 qemu-user mmdebstrap
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${BUILD_PKGS[@]}" "${PEER_PKGS[@]}" "${CROSS_PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # Packages such as krb5-kdc try to start their daemon on install; tests run
  # their own throwaway servers, so keep the system ones down.
  policy=/usr/sbin/policy-rc.d
  created_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    created_policy=1
  fi
  trap '[ $created_policy -eq 1 ] && $SUDO rm -f "$policy"' EXIT
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all packages present"
fi

bash "$(dirname "$0")/mips64el-sysroot.sh" "${BUILD_PKGS[@]}"
