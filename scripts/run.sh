#!/usr/bin/env bash
# The main job: builds and installs the module into the project's virtual
# environment (.venv/, see install-deps.sh) when it is missing there or older
# than the sources, then prints with that environment's python the report of a
# pipeline file (Apache Beam, PyFlink or PySpark; by default the bundled Beam
# example).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export VIRTUAL_ENV="$PWD/.venv" PATH="$PWD/.venv/bin:$PATH"
# Kept inside the environment, so that a new environment builds anew.
stamp=.venv/.dadeduzevov-installed
if [ ! -f "$stamp" ] || [ -n "$(find core python CMakeLists.txt pyproject.toml -newer "$stamp" -print -quit)" ] \
   || ! python -c "import dadeduzevov" 2>/dev/null; then
  python -m pip install -q --disable-pip-version-check --no-build-isolation .
  touch "$stamp"
fi
python examples/report.py "${@:-examples/beam_wordcount.py}"
