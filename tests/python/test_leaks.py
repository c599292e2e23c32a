"""Every analysis function and result utility, called many times on its success and error paths,
leaves the reference counts of the objects it touched, the interpreter's
allocated blocks and the process's resident memory where they were."""
import ctypes
import gc
import importlib.util
import inspect
import os
import pickle
import sys

import pytest

import dadeduzevov
from result_lists import analysed, finding, result
from test_analysis import BEAM, FLINK, SPARK
from test_pipeline_stats import FUNCTIONS as GRAPH_FUNCTIONS

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

CODE = {"beam": BEAM, "flink": FLINK, "spark": SPARK}
PROFILE = '{"key_cardinality": 50, "estimated_state_size_gb": 2.5}'
RULES = "cost:\n  worker_machine_cost_per_hour: 1.5\n"
SURROGATE = "import apache_beam\n\udc80"
NOT_TEXT = {"not": "text"}

FUNCTIONS = [
    ("analyze", "beam"),
    ("analyze_structured", "beam"),
    ("get_json_report", "beam"),
    ("get_text_report", "beam"),
    ("analyze_flink", "flink"),
    ("analyze_flink_structured", "flink"),
    ("get_flink_json_report", "flink"),
    ("get_flink_text_report", "flink"),
    ("analyze_spark", "spark"),
    ("analyze_spark_structured", "spark"),
    ("get_spark_json_report", "spark"),
    ("get_spark_text_report", "spark"),
]


def calls():
    """(function, args, kwargs) over success and every error path."""
    for name, road in FUNCTIONS:
        function = getattr(dadeduzevov, name)
        code = CODE[road]
        rules = () if road == "flink" else (RULES,)
        yield function, (code, PROFILE) + rules, {}
        yield function, (code,), {}
        yield function, (), {}  # missing argument
        yield function, (code, None, None, None), {}  # too many
        yield function, (code,), {"bogus": 1}  # unexpected keyword
        yield function, (code,), {"code": code}  # multiple values
        yield function, (NOT_TEXT,), {}  # wrong type, with a note
        yield function, (SURROGATE,), {}  # encoding error, with a note
        yield function, (code, "{"), {}  # bad profile
        yield function, ("no pipeline",), {}  # parse error
        if rules:
            yield function, (code, None, "cost: [1]"), {}  # bad rules


NAMES = ["SynthesisEngine", "CostAnalyzer", "GraphAnalyzer", "Nope"]


def graph_and_chosen_calls():
    """The same for the graph functions and the chosen-analyzer functions."""
    for name in GRAPH_FUNCTIONS:
        function = getattr(dadeduzevov, name)
        yield function, (BEAM,), {}
        yield function, (), {}
        yield function, (BEAM, BEAM), {}
        yield function, (NOT_TEXT,), {}
        yield function, (SURROGATE,), {}
        yield function, ("no pipeline",), {}
    yield dadeduzevov.get_available_analyzers, (), {}
    yield dadeduzevov.get_available_analyzers, (BEAM,), {}
    for function in (dadeduzevov.analyze_with_analyzers, dadeduzevov.analyze_and_format):
        yield function, (BEAM, NAMES), {"data_profile": PROFILE, "rules_yaml": RULES}
        yield function, (BEAM, tuple(NAMES)), {}
        yield function, (BEAM,), {}  # missing argument
        yield function, (BEAM, []), {}  # nothing selected
        yield function, (BEAM, ["x\t\"\x01"]), {}  # nothing selected, escaped names
        yield function, (BEAM, "GraphAnalyzer"), {}  # a str
        yield function, (BEAM, {"GraphAnalyzer"}), {}  # not a sequence
        yield function, (BEAM, ["GraphAnalyzer", 1]), {}  # an element of the wrong type
        yield function, (BEAM, ["GraphAnalyzer", "\udc80"]), {}  # an element that cannot be encoded
        yield function, ("no pipeline", NAMES), {}
        yield function, (BEAM, NAMES), {"data_profile": "{"}
        yield function, (BEAM, NAMES), {"rules_yaml": "cost: [1]"}
    yield dadeduzevov.analyze_and_format, (BEAM, NAMES, "text"), {}
    yield dadeduzevov.analyze_and_format, (BEAM, NAMES, "xml"), {}
    yield dadeduzevov.analyze_and_format, (BEAM, NAMES, None), {}
    testing = sys.modules.get("_dadeduzevov_testing")
    if testing is not None:  # a run that stops at a failing analyzer, and one that does not
        def run_stubs(steps, named):
            return testing.run_chosen(steps, named, [])

        yield run_stubs, ([("A", False), ("B", True), ("C", False)], True), {}
        yield run_stubs, ([("A", False), ("B", False)], False), {}




def literal_results():
    """Findings no pipeline gives (no recommendation, a NaN confidence), when
    the test-only extension is there to build them."""
    if importlib.util.find_spec("_dadeduzevov_testing") is None:
        return []
    return [result("CostAnalyzer", [finding("C", "CRITICAL", confidence=float("nan")),
                                    finding("L", "LOW", description="fusion", impact=(1.0, None, None))]),
            result("Empty")]


REAL = analysed(25) + analysed(2)
RESULTS = REAL + literal_results()
# A text built at run time, not the interned literal that any other code in
# the process may also hold: its count then moves only with this test's calls.
NOT_RESULTS = "".join(["ab", "c"])
BAD_RESULTS = [NOT_RESULTS, [NOT_TEXT], {1, 2}, 5, [REAL[0], NOT_RESULTS]]
UTILITIES = ["get_severity_summary", "deduplicate_findings", "rank_analyzers_by_impact",
             "calculate_risk_score", "get_fix_recommendations", "get_analyzer_performance",
             "calculate_quality_score", "prioritize_findings", "create_result_snapshot"]


def utility_calls():
    """The result utilities over their success and error paths."""
    d = dadeduzevov
    for name in UTILITIES:
        function = getattr(d, name)
        yield function, (RESULTS,), {}
        yield function, ([],), {}
        yield function, (), {"results": REAL}
        yield function, (RESULTS, 1), {}  # too many
        yield function, (), {}  # missing
        yield from ((function, (bad,), {}) for bad in BAD_RESULTS)
    filtered = d.filter_findings_by_severity(RESULTS, 3)
    merged = d.merge_results([RESULTS, filtered])
    for lists in (RESULTS, filtered, merged):
        yield d.filter_findings_by_severity, (lists, 2), {}
        yield d.compare_results, (lists, REAL), {}
        yield d.search_findings, (lists, "FUSION"), {}
        yield d.merge_results, ([lists, merged, ()],), {}
        yield d.prioritize_findings, (lists,), {}
    for bad in (-1, 2**32, 2**64, 1.5, None):
        yield d.filter_findings_by_severity, (RESULTS, bad), {}
    for bad in (3, SURROGATE):
        yield d.search_findings, (RESULTS, bad), {}
    for bad in BAD_RESULTS:
        yield d.filter_findings_by_severity, (bad, 1), {}
        yield d.compare_results, (REAL, bad), {}
        yield d.search_findings, (bad, ""), {}
        yield d.merge_results, ([bad],), {}
        yield d.merge_results, (bad,), {}
    yield d.compare_results, (REAL,), {"old_results": REAL}  # multiple values
    yield d.merge_results, ([],), {"bogus": 1}


CALLS = list(calls()) + list(graph_and_chosen_calls()) + list(utility_calls())


def touch(value):
    """Reads what the getters build, so that their objects are counted too,
    and has every object refuse to be pickled."""
    if type(value).__module__ == "dadeduzevov":
        try:
            pickle.dumps(value, 0)
        except TypeError:
            pass
    if isinstance(value, list):
        for item in value:
            touch(item)
    elif isinstance(value, dadeduzevov.PyAnalysisResult):
        for finding_ in value.findings:
            touch(finding_)
        value.metrics
    elif isinstance(value, dadeduzevov.PyFinding):
        value.severity, value.affected_nodes, value.estimated_impact
    elif isinstance(value, dadeduzevov.PyPipelineIR):
        touch(value.nodes)
        value.edges, value.get_node("node_groupbykey"), value.get_node(node_id="none")
        touch(value.get_source_nodes())
        touch(value.get_sink_nodes())
        for bad in ((), (1,), ("\udc80",)):
            try:
                value.get_node(*bad)
            except (TypeError, UnicodeEncodeError):
                pass
        repr(value)
    elif not isinstance(value, (str, float, bool, dict)):
        repr(value)
        for name, attribute in vars(type(value)).items():
            if inspect.isgetsetdescriptor(attribute):
                getattr(value, name)


def run(rounds):
    for _ in range(rounds):
        for function, args, kwargs in CALLS:
            try:
                value = function(*args, **kwargs)
            except (TypeError, ValueError, RuntimeError, OverflowError):
                continue
            touch(value)


def growth(measure, rounds):
    run(30)  # the interpreter's own caches fill during the first rounds
    before = measure()
    run(rounds)
    return measure() - before


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class _MallInfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in "arena ordblks smblks hblks hblkhd usmblks fsmblks uordblks fordblks keepcost".split()
    ]


def heap_bytes_in_use():
    """Bytes the C allocator has handed out and not taken back (glibc), which
    is where the core's own allocations live."""
    info = _libc_mallinfo2()
    return info.uordblks + info.hblkhd


def _libc_mallinfo2():
    function = ctypes.CDLL(None).mallinfo2
    function.restype = _MallInfo2
    return function()


def watched():
    result_type = type(dadeduzevov.analyze_structured(BEAM)[0])
    severities = [getattr(dadeduzevov.PyRiskSeverity, n) for n in ("INFO", "LOW", "MEDIUM", "HIGH", "CRITICAL")]
    pipeline_types = [type(dadeduzevov.parse_pipeline(BEAM)), type(dadeduzevov.parse_pipeline(BEAM).nodes[0]),
                      type(dadeduzevov.get_available_analyzers()[0])]
    return [CODE["beam"], CODE["flink"], CODE["spark"], PROFILE, RULES, SURROGATE, NOT_TEXT, NAMES,
            result_type, *severities, *pipeline_types, RESULTS, *RESULTS,
            *(bad for bad in BAD_RESULTS if not isinstance(bad, int))]  # small ints are shared


ROUNDS = 1000


def test_reference_counts_and_blocks_stay_flat():
    objects = watched()
    run(30)  # the interpreter's own caches fill during the first rounds
    gc.collect()
    counts = [sys.getrefcount(o) for o in objects]
    blocks = [sys.getallocatedblocks()]
    for _ in range(2):
        run(ROUNDS)
        gc.collect()
        blocks.append(sys.getallocatedblocks())
    assert [sys.getrefcount(o) for o in objects] == counts
    # One object leaked by a single kind of call adds a block every round, in
    # every window; the interpreter's own caches grow now and then by a step
    # of a few dozen to a couple of hundred blocks, whatever the number of
    # calls, so the quieter of two windows is the one that tells.
    assert min(blocks[1] - blocks[0], blocks[2] - blocks[1]) < ROUNDS // 2, blocks


@pytest.mark.skipif(SANITIZED, reason="the sanitizer replaces the C allocator")
def test_heap_in_use_stays_flat():
    grown = growth(heap_bytes_in_use, rounds=100)
    assert grown < 4096, f"the C heap grew by {grown} bytes"


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's quarantine holds freed memory")
def test_resident_memory_stays_flat():
    grown = growth(resident_bytes, rounds=300)
    # Over some ten thousand calls a leak of even a few bytes per call shows.
    assert grown < 1 << 20, f"resident memory grew by {grown} bytes"
