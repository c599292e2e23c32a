import importlib.machinery
import importlib.util
import os
import shutil
import subprocess

import pytest

import dadeduzevov


def test_version_and_doc():
    assert dadeduzevov.__version__ == "1.2.1"
    assert dadeduzevov.__doc__ == (
        "Apache Beam & Dataflow pipeline analysis with risk scoring and finding prioritization"
    )


def test_is_one_stable_abi_extension_file():
    path = dadeduzevov.__file__
    assert os.path.basename(path) == "dadeduzevov.abi3.so"
    assert isinstance(dadeduzevov.__loader__, importlib.machinery.ExtensionFileLoader)


def test_module_exposes_no_exception_class():
    for value in vars(dadeduzevov).values():
        assert not (isinstance(value, type) and issubclass(value, BaseException))


def test_only_the_init_function_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run([nm, "-D", "--defined-only", dadeduzevov.__file__],
                             capture_output=True, text=True, check=True).stdout
    assert [line.split()[-1] for line in listing.splitlines()] == ["PyInit_dadeduzevov"]


def test_a_second_module_object_shares_the_classes_and_members():
    found = importlib.util.find_spec("dadeduzevov")
    again = importlib.util.module_from_spec(found)
    found.loader.exec_module(again)
    assert again is not dadeduzevov
    assert list(vars(again)) == list(vars(dadeduzevov))
    for name in ("PyRiskSeverity", "PyImpact", "PyFinding", "PyAnalysisResult", "PyTransformNode",
                 "PyPipelineIR", "PyAnalyzerInfo", "PyPipelineSummary", "PyPipelineStats",
                 "PySeveritySummary", "PyResultComparison", "PyAnalyzerRanking",
                 "PyFindingRecommendation", "PyAnalyzerPerformance", "PyPrioritizedFinding",
                 "PyResultSnapshot"):
        assert getattr(again, name) is getattr(dadeduzevov, name)
    assert again.PyRiskSeverity.HIGH is dadeduzevov.PyRiskSeverity.HIGH
    assert again.analyze.__self__ is again
    assert again.analyze("import apache_beam as beam\n") == dadeduzevov.analyze("import apache_beam as beam\n")
