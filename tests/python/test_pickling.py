"""No object of the module can be pickled or copied: an instance holds a C++
value that a pickle does not carry. Every protocol refuses at `dumps`, with the
interpreter's own words, rather than writing a pickle that `loads` cannot read."""
import copy
import inspect
import pickle

import pytest

import dadeduzevov

CODE = (
    "import apache_beam as beam\n"
    "with beam.Pipeline() as p:\n"
    "    rows = p | 'Read' >> beam.io.ReadFromText('in.txt')\n"
    "    keyed = rows | 'Key' >> beam.Map(lambda r: (r['user_id'], r))\n"
    "    keyed | 'Group' >> beam.GroupByKey() | beam.io.WriteToText('out')\n"
)


def one_of_each():
    """One instance of each of the sixteen classes, as a user gets them."""
    d = dadeduzevov
    results = d.analyze_structured(CODE)
    with_findings = [r for r in results if r.findings]
    pipeline = d.parse_pipeline(CODE)
    return {
        "PyRiskSeverity": d.PyRiskSeverity.HIGH,
        "PyImpact": d.PyImpact(1.5, None, 100),
        "PyFinding": with_findings[0].findings[0],
        "PyAnalysisResult": results[0],
        "PyTransformNode": pipeline.nodes[0],
        "PyPipelineIR": pipeline,
        "PyAnalyzerInfo": d.get_available_analyzers()[0],
        "PyPipelineSummary": d.get_pipeline_summary(CODE),
        "PyPipelineStats": d.get_pipeline_stats(CODE),
        "PySeveritySummary": d.get_severity_summary(results),
        "PyResultComparison": d.compare_results(results, results),
        "PyAnalyzerRanking": d.rank_analyzers_by_impact(with_findings)[0],
        "PyFindingRecommendation": d.get_fix_recommendations(with_findings)[0],
        "PyAnalyzerPerformance": d.get_analyzer_performance(with_findings)[0],
        "PyPrioritizedFinding": d.prioritize_findings(with_findings)[0],
        "PyResultSnapshot": d.create_result_snapshot(results),
    }


SAMPLES = one_of_each()

WAYS = [(f"protocol {p}", lambda obj, p=p: pickle.dumps(obj, p))
        for p in range(pickle.HIGHEST_PROTOCOL + 1)]
WAYS += [("copy", copy.copy), ("deepcopy", copy.deepcopy)]


def test_the_samples_cover_every_class_of_the_module():
    classes = {name for name, value in vars(dadeduzevov).items() if isinstance(value, type)}
    assert set(SAMPLES) == classes
    assert len(classes) == 16
    for name, obj in SAMPLES.items():
        assert type(obj) is getattr(dadeduzevov, name)


@pytest.mark.parametrize("way", [w for _, w in WAYS], ids=[n for n, _ in WAYS])
@pytest.mark.parametrize("name", list(SAMPLES))
def test_pickling_and_copying_are_refused(name, way):
    with pytest.raises(TypeError) as info:
        way(SAMPLES[name])
    assert str(info.value) == f"cannot pickle 'dadeduzevov.{name}' object"


@pytest.mark.parametrize("name", list(SAMPLES))
def test_the_refusal_keeps_the_protocol_argument_checks(name):
    reduce_ex = SAMPLES[name].__reduce_ex__
    assert str(inspect.signature(reduce_ex)) == str(inspect.signature(object().__reduce_ex__))
    with pytest.raises(TypeError, match="cannot be interpreted as an integer"):
        reduce_ex("0")
    with pytest.raises(OverflowError):
        reduce_ex(10**100)
    with pytest.raises(TypeError):
        reduce_ex()
