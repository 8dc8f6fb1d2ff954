#!/usr/bin/env bash
# Installs what the build and the tests need when the machine lacks it (Debian).
set -euo pipefail

falta=()
command -v cmake >/dev/null || falta+=(cmake)
command -v g++ >/dev/null || falta+=(g++)
command -v make >/dev/null || falta+=(make)
[ -f /usr/include/gtest/gtest.h ] || falta+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || falta+=(libbenchmark-dev)

if [ ${#falta[@]} -gt 0 ]; then
  echo "Installing: ${falta[*]}"
  sudo_si_hace_falta=""
  [ "$(id -u)" -eq 0 ] || sudo_si_hace_falta="sudo"
  $sudo_si_hace_falta apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_si_hace_falta apt-get install -y -qq "${falta[@]}"
fi
