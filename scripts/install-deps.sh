#!/usr/bin/env bash
# Installs what the build and the tests need, only where it is missing, so a
# fresh Debian machine needs nothing else: the C++ libraries from Debian's
# packages (clang and its compiler runtime, with libFuzzer, for the fuzz
# targets) and the Python test tools from PyPI.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libre2-dev libicu-dev libyaml-dev libfmt-dev rapidjson-dev
  libgtest-dev libbenchmark-dev python3-dev
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing Debian packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

PYTHON=${PYTHON:-python3}
for m in pytest hypothesis; do
  "$PYTHON" -c "import $m" 2>/dev/null || "$PYTHON" -m pip install -q "$m"
done
# The build backend, so that the module can also be built without network
# isolation when pip is told so.
"$PYTHON" -c "import scikit_build_core" 2>/dev/null || "$PYTHON" -m pip install -q scikit-build-core
