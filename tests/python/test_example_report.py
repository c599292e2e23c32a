"""The example script of the README's main command: one report for each of
the three frameworks, a one-line error for anything else."""
import os
import pathlib
import runpy
import subprocess
import sys

import pytest

import dadeduzevov

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "examples" / "report.py"


@pytest.fixture(scope="module")
def main():
    return runpy.run_path(str(SCRIPT), run_name="report")["main"]


@pytest.mark.parametrize(
    "example,framework,first_result",
    [
        ("beam_wordcount.py", "Apache Beam", "GraphAnalyzer: "),
        ("flink_fraud_alerts.py", "PyFlink", "FlinkCheckpointAnalyzer: "),
        ("spark_sessions.py", "PySpark", "SparkShuffleAnalyzer: "),
    ],
)
def test_each_framework_gets_its_own_report(main, capsys, example, framework, first_result):
    path = ROOT / "examples" / example
    assert main(["report.py", str(path)]) == 0
    out, err = capsys.readouterr()
    lines = len(path.read_text(encoding="utf-8").splitlines())
    header = f"dadeduzevov {dadeduzevov.__version__}: {path} ({lines} lines, {framework})\n"
    assert out.startswith(header + "=== DaDeduzevov Analysis Report ===\n\n")
    assert "=== Analysis Metrics ===\n\n" + first_result in out
    assert err == ""


def test_a_flink_job_that_mentions_spark_is_still_a_flink_job(main, capsys, tmp_path):
    job = tmp_path / "job.py"
    job.write_text("from pyflink.datastream import StreamExecutionEnvironment\n# ported from SparkSession code\n")
    assert main(["report.py", str(job)]) == 0
    assert "FlinkWatermarkAnalyzer: " in capsys.readouterr().out


@pytest.mark.parametrize(
    "content,message",
    [
        ("print('hello')\n", "{} is no Apache Beam, PyFlink or PySpark pipeline (none of their imports found)"),
        (None, "cannot read {}: [Errno 2] No such file or directory: '{}'"),
    ],
    ids=["no-framework", "missing-file"],
)
def test_anything_else_is_one_line_on_stderr(main, capsys, tmp_path, content, message):
    path = tmp_path / "plain.py"
    if content is not None:
        path.write_text(content)
    assert main(["report.py", str(path)]) == 1
    out, err = capsys.readouterr()
    assert out == ""
    assert err == "report.py: " + message.format(path, path) + "\n"


def test_the_script_exits_non_zero_without_a_traceback(tmp_path):
    plain = tmp_path / "plain.py"
    plain.write_text("import os\n")
    # Run with the module under test, wherever it was imported from.
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(dadeduzevov.__file__).parent))
    done = subprocess.run([sys.executable, str(SCRIPT), str(plain)], capture_output=True, text=True, env=env)
    assert done.returncode == 1
    assert done.stdout == ""
    assert done.stderr.count("\n") == 1 and "Traceback" not in done.stderr
