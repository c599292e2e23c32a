#!/usr/bin/env bash
# Installs what the build and the tests need, only where it is missing, so a
# fresh Debian machine needs nothing else:
# - from Debian's packages, the C++ libraries, clang, clang-format and clang's compiler runtime
#   (with libFuzzer, for the fuzz targets) and what making a virtual
#   environment takes (python3-venv brings ensurepip and the pip it installs);
#   apt runs through sudo for a user who is not root;
# - the project's virtual environment .venv/, made from the interpreter that
#   PYTHON names (default python3) and made anew when PYTHON names another one,
#   with the build backend and the Python test tools from PyPI, CMake too
#   where the one on PATH is older than the build asks for, and the PyPI
#   packages named as arguments.
# Nothing is installed into the interpreter itself, so it may be one that its
# distribution manages (PEP 668), such as Debian's own python3.
set -euo pipefail
cd "$(dirname "$0")/.."
PYTHON=${PYTHON:-python3}

packages=(
  build-essential cmake ninja-build pkg-config
  libre2-dev libicu-dev libyaml-dev libfmt-dev rapidjson-dev
  libgtest-dev libbenchmark-dev python3-dev python3-venv
  clang libclang-rt-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing Debian packages: ${missing[*]}"
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "install-deps.sh: installing ${missing[*]} needs root or sudo" >&2
      exit 1
    }
    SUDO=(sudo)
  fi
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The environment remembers the interpreter it was made from (real path and
# version); a venv's python names its base, so PYTHON may be one too.
venv=.venv
base=$("$PYTHON" -c 'import os, sys; print(os.path.realpath(sys._base_executable), sys.version)')
if [ ! -x "$venv/bin/python" ] || [ "$(cat "$venv/.base-python" 2>/dev/null)" != "$base" ]; then
  echo "making the virtual environment $venv from $PYTHON"
  rm -rf "$venv"
  "$PYTHON" -m venv "$venv"
  printf '%s\n' "$base" >"$venv/.base-python"
fi

# The PyPI packages the environment lacks. The build backend is there so that
# the module can be built without network isolation when pip is told so.
names=$("$venv/bin/python" - pytest hypothesis scikit-build-core "$@" <<'PY'
import sys
from importlib.metadata import PackageNotFoundError, distribution

def installed(name):
    try:
        distribution(name)
    except PackageNotFoundError:
        return False
    return True

print(" ".join(name for name in sys.argv[1:] if not installed(name)))
PY
)
read -ra wanted <<<"$names"
# Debian 12's CMake (3.25) is older than the build needs; PyPI has newer ones.
need=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
have=$(PATH="$PWD/$venv/bin:$PATH" cmake --version 2>/dev/null | sed -n '1s/^cmake version //p' || true)
if [ -z "$have" ] || [ "$(printf '%s\n' "$need" "$have" | sort -V | head -n 1)" != "$need" ]; then
  wanted+=("cmake>=$need")
fi
if [ ${#wanted[@]} -gt 0 ]; then
  echo "installing into $venv: ${wanted[*]}"
  "$venv/bin/python" -m pip install -q --disable-pip-version-check "${wanted[@]}"
fi
