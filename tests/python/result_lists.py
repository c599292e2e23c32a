"""Result lists for the tests of the result utilities: from real analyses of
small Beam pipelines, and from literal values through the test-only
extension, whose results are adopted into the module's own PyAnalysisResult
class so that any analyzer, severity and confidence can be handed in."""
import pytest

import dadeduzevov

SEVERITY = {"INFO": 0, "LOW": 1, "MEDIUM": 2, "HIGH": 3, "CRITICAL": 4}

HEAD = "import apache_beam as beam\nwith beam.Pipeline() as p:\n"


def chain(steps):
    """A Beam pipeline of `steps` ParDo steps, each reading the one before."""
    lines = [f"    s{i} = {'p' if i == 0 else f's{i - 1}'} | 'Step{i}' >> beam.ParDo(Fn{i}())\n"
             for i in range(steps)]
    return HEAD + "".join(lines)


def analysed(steps):
    """Results of a real analysis by GraphAnalyzer alone (so that the lists
    stay the same whatever the other analyzers find): 2 steps give the fusion
    finding (LOW, 0.7); 25 steps add the depth finding (MEDIUM, 0.75) before
    it."""
    return dadeduzevov.analyze_with_analyzers(chain(steps), ["GraphAnalyzer"])


def testing():
    return pytest.importorskip("_dadeduzevov_testing")


def finding(id, severity, title="title", description="description", recommendation=None,
            confidence=0.5, nodes=(), impact=None):
    """The literal form of one finding that the test-only extension reads."""
    return (id, SEVERITY[severity], title, description, list(nodes), recommendation, impact,
            confidence, 0)


def result(name, findings=(), version="0.1.0", metrics=(("m", 1.0),), summary="summary",
           confidence=0.9):
    """A PyAnalysisResult of the module itself, holding the literal values."""
    ext = testing()
    made = ext.make_result(name, version, list(findings), list(metrics), summary, confidence)
    return ext.adopt(dadeduzevov.PyAnalysisResult, made)


def contents(results):
    """Everything a list of results holds, as plain values, to compare a list
    before and after a call."""
    out = []
    for r in results:
        findings = [
            (f.id, str(f.severity), f.title, f.description, f.affected_nodes, f.recommendation,
             repr(f.estimated_impact), f.confidence)
            for f in r.findings
        ]
        out.append((r.analyzer_name, r.version, findings, sorted(r.metrics.items()), r.summary,
                    r.confidence))
    return out


def ids(results):
    """The finding ids of each result, in order."""
    return [[f.id for f in r.findings] for r in results]
