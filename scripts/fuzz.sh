#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/fuzz) and runs each one over a temporary
# copy of its seed corpus, so the repository is never written to. Fails when
# any target finds a crash, leak, hang or property failure; the input that
# did it is kept in build/fuzz/findings/<target>/.
#
#   FUZZ_TIME=5        seconds per target
#   JOBS=3             targets run at once (and build jobs)
#   FUZZ_TARGETS="beam rules"   a subset (default: all six)
#   FUZZ_ARGS="..."    further libFuzzer flags, e.g. -runs=100000
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
FUZZ_TIME=${FUZZ_TIME:-5}
FUZZ_TARGETS=${FUZZ_TARGETS:-"beam flink spark profile rules reports"}
FUZZ_ARGS=${FUZZ_ARGS:-}

bash scripts/install-deps.sh
# The CMake that install-deps.sh put into the project's environment, if any.
export VIRTUAL_ENV="$PWD/.venv" PATH="$PWD/.venv/bin:$PATH"

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DDADEDUZEVOV_BUILD_FUZZ=ON -DDADEDUZEVOV_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$JOBS" >build/fuzz/build.log 2>&1 || { cat build/fuzz/build.log; exit 1; }
for t in $FUZZ_TARGETS; do
  [ -x "build/fuzz/fuzz/${t}_fuzzer" ] || { echo "fuzz target ${t}_fuzzer did not build"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat fuzz/dict/beam.dict fuzz/dict/flink.dict fuzz/dict/spark.dict >"$work/reports.dict"

run_target() {
  local t=$1 dict=fuzz/dict/$1.dict findings=build/fuzz/findings/$1/ rc=0
  [ "$t" = reports ] && dict=$work/reports.dict
  mkdir -p "$work/$t" "$findings"
  cp -r "fuzz/corpus/$t" "$work/$t/corpus"
  # shellcheck disable=SC2086
  "build/fuzz/fuzz/${t}_fuzzer" "$work/$t/corpus" -dict="$dict" -max_total_time="$FUZZ_TIME" \
    -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings" $FUZZ_ARGS >"$work/$t/log" 2>&1 || rc=$?
  echo "$rc" >"$work/$t/rc"
}

running=0
for t in $FUZZ_TARGETS; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

failed=0
for t in $FUZZ_TARGETS; do
  log=$work/$t/log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  if [ "$(cat "$work/$t/rc")" = 0 ]; then
    echo "fuzz $t: ok, ${runs:-?} runs, ${cov:-no coverage line}"
  else
    failed=1
    echo "fuzz $t: FAILED (input kept in build/fuzz/findings/$t/)"
    tail -n 40 "$log"
  fi
done
exit "$failed"
