#!/usr/bin/env bash
# The whole test suite: the format check, C++ tests, then the Python tests against the
# self-contained wheel installed into a fresh virtual environment, with checks
# of the wheel itself, then the C++ and Python tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every
# fuzz target. The builds and the sanitizer run use the project's virtual
# environment (.venv/, see install-deps.sh); the wheel gets a fresh one.
set -euo pipefail
cd "$(dirname "$0")/.."
PYTHON=${PYTHON:-python3}
JOBS=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
# The wheel's environment is made from the interpreter PYTHON names, before
# the project's environment comes first on PATH.
base_python=$(command -v "$PYTHON")
export VIRTUAL_ENV="$PWD/.venv" PATH="$PWD/.venv/bin:$PATH"
# The builds' interpreter is the project environment's, so that the module the
# sanitizer run loads matches it. The environment is made anew when PYTHON
# names another interpreter, and FindPython keeps the headers it found for the
# old one unless its cache entries are dropped first.
python_for_cmake=(-U '*Python_*' -DPython_EXECUTABLE="$VIRTUAL_ENV/bin/python")

# A passing run shows ctest's summary (from its "tests passed" line on, so
# that tests it skipped are listed too); a failing one its whole output, so
# that a log shows why a test failed.
run_ctest() {
  local log=$1/ctest.log
  if ctest --test-dir "$1" --output-on-failure -j "$JOBS" >"$log" 2>&1; then
    sed -n '/tests passed/,$p' "$log"
  else
    cat "$log"
    return 1
  fi
}

echo "== format (clang-format, the style of .clang-format)"
# Debian 12's clang-format 14, which install-deps.sh installs, is the one the
# tree was formatted with; another version may wrap a few lines differently.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatted as .clang-format says"

echo "== C++ tests"
cmake -S . -B build/cpp -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDADEDUZEVOV_BUILD_TESTS=ON -DDADEDUZEVOV_BUILD_BENCH=ON -DDADEDUZEVOV_BUILD_PYTHON=ON \
  "${python_for_cmake[@]}" >/dev/null
cmake --build build/cpp -j "$JOBS"
run_ctest build/cpp

echo "== Python tests (the wheel, installed into a fresh virtual environment)"
wheel=$(PYTHON="$base_python" bash scripts/build-wheel.sh | tail -n 1)
venv=build/wheel/venv
rm -rf "$venv"
"$base_python" -m venv "$venv"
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
  "${python_for_cmake[@]}" >/dev/null
cmake --build build/asan -j "$JOBS"
run_ctest build/asan
asan_runtime=$(g++ -print-file-name=libasan.so)
ubsan_runtime=$(g++ -print-file-name=libubsan.so)
( cd tests/python && \
  DADEDUZEVOV_MODULE_DIR="$PWD/../../build/asan/python" \
  DADEDUZEVOV_TESTING_DIR="$PWD/../../build/asan/testing" \
  LD_PRELOAD="$asan_runtime $ubsan_runtime" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PYTHONMALLOC=malloc \
  python -m pytest -q -p no:cacheprovider . )

echo "== fuzz targets (libFuzzer, address, undefined)"
JOBS="$JOBS" FUZZ_TIME="${FUZZ_TIME:-5}" bash scripts/fuzz.sh
