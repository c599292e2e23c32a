#!/usr/bin/env bash
# The whole test suite: C++ tests, then the Python tests against the
# self-contained wheel installed into a fresh virtual environment, with checks
# of the wheel itself, then the C++ and Python tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
PYTHON=${PYTHON:-python3}
JOBS=${JOBS:-$(nproc)}

bash scripts/install-deps.sh

echo "== C++ tests"
cmake -S . -B build/cpp -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDADEDUZEVOV_BUILD_TESTS=ON -DDADEDUZEVOV_BUILD_BENCH=ON -DDADEDUZEVOV_BUILD_PYTHON=ON \
  -DPython_EXECUTABLE="$(command -v "$PYTHON")" >/dev/null
cmake --build build/cpp -j "$JOBS"
ctest --test-dir build/cpp --output-on-failure -j "$JOBS" | tail -n 3

echo "== Python tests (the wheel, installed into a fresh virtual environment)"
wheel=$(PYTHON="$PYTHON" bash scripts/build-wheel.sh | tail -n 1)
venv=build/wheel/venv
rm -rf "$venv"
"$PYTHON" -m venv "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check "$wheel" pytest hypothesis
( cd tests/python && \
  DADEDUZEVOV_TESTING_DIR="$PWD/../../build/cpp/testing" \
  "../../$venv/bin/python" -m pytest -q -p no:cacheprovider . )
( cd tests/wheel && \
  DADEDUZEVOV_WHEEL="$PWD/../../$wheel" \
  "../../$venv/bin/python" -m pytest -q -p no:cacheprovider . )

echo "== sanitizers (address, undefined)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDADEDUZEVOV_SANITIZE=address,undefined \
  -DDADEDUZEVOV_BUILD_TESTS=ON -DDADEDUZEVOV_BUILD_PYTHON=ON \
  -DPython_EXECUTABLE="$(command -v "$PYTHON")" >/dev/null
cmake --build build/asan -j "$JOBS"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" | tail -n 3
asan_runtime=$(g++ -print-file-name=libasan.so)
ubsan_runtime=$(g++ -print-file-name=libubsan.so)
( cd tests/python && \
  DADEDUZEVOV_MODULE_DIR="$PWD/../../build/asan/python" \
  DADEDUZEVOV_TESTING_DIR="$PWD/../../build/asan/testing" \
  LD_PRELOAD="$asan_runtime $ubsan_runtime" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PYTHONMALLOC=malloc \
  "$PYTHON" -m pytest -q -p no:cacheprovider . )

echo "== fuzz targets (libFuzzer, address, undefined)"
JOBS="$JOBS" FUZZ_TIME="${FUZZ_TIME:-5}" bash scripts/fuzz.sh
