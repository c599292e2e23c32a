#!/usr/bin/env bash
# The main job: builds and installs the module when it is missing or older
# than the sources, then prints the report of a pipeline file (Apache Beam,
# PyFlink or PySpark; by default the bundled Beam example).
set -euo pipefail
cd "$(dirname "$0")/.."
PYTHON=${PYTHON:-python3}

bash scripts/install-deps.sh
stamp=build/.installed
if [ ! -f "$stamp" ] || [ -n "$(find core python CMakeLists.txt pyproject.toml -newer "$stamp" -print -quit)" ] \
   || ! "$PYTHON" -c "import dadeduzevov" 2>/dev/null; then
  "$PYTHON" -m pip install -q --root-user-action=ignore --no-build-isolation .
  mkdir -p build && touch "$stamp"
fi
"$PYTHON" examples/report.py "${@:-examples/beam_wordcount.py}"
