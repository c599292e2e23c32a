"""Errors never leave the module as a crash: a failed allocation inside an
analysis raises MemoryError and the module stays usable afterwards."""
import os
import subprocess
import sys
import textwrap

import pytest

import dadeduzevov

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

CHILD = textwrap.dedent(
    """
    import resource, sys
    sys.path.insert(0, {module_dir!r})
    import dadeduzevov

    code = "import apache_beam as beam\\n" + "x = p | 'Step' >> beam.ParDo(F())\\n" * 400000
    with open("/proc/self/statm") as f:
        mapped = int(f.read().split()[0]) * resource.getpagesize()
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    # Room for the interpreter, too little for the graph of 400000 steps.
    resource.setrlimit(resource.RLIMIT_AS, (mapped + (64 << 20), hard))
    try:
        dadeduzevov.{function}(code)
        print("returned")
    except MemoryError:
        print("MemoryError")
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    print(dadeduzevov.analyze("import apache_beam as beam\\n")[:1])
    """
)


@pytest.mark.skipif(SANITIZED, reason="the sanitizer reserves more address space than the limit")
@pytest.mark.parametrize("function", ["analyze", "analyze_structured", "get_text_report"])
def test_failed_allocation_raises_memory_error(function):
    module_dir = os.path.dirname(dadeduzevov.__file__)
    child = CHILD.format(module_dir=module_dir, function=function)
    done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["MemoryError", "["]


@pytest.mark.parametrize(
    "kind,message",
    [("logic", "broken invariant: test"), ("other", "unknown internal fault")],
)
def test_internal_fault_is_a_base_exception_outside_the_module(kind, message):
    testing = pytest.importorskip("_dadeduzevov_testing")
    with pytest.raises(BaseException) as info:
        testing.throw_inside_guard(kind)
    fault = type(info.value)
    assert issubclass(fault, BaseException) and not issubclass(fault, Exception)
    assert str(info.value) == message
    assert fault not in vars(dadeduzevov).values()


def test_first_fault_with_a_python_error_pending_is_still_the_fault():
    testing = pytest.importorskip("_dadeduzevov_testing")
    # A fresh process, so that this fault is the first: the one that builds
    # the fault class.
    child = textwrap.dedent(
        f"""
        import sys
        sys.path.insert(0, {os.path.dirname(testing.__file__)!r})
        import _dadeduzevov_testing as testing
        for _ in range(2):
            try:
                testing.throw_inside_guard("pending")
            except BaseException as error:
                print(type(error).__mro__[1].__name__, error)
        """
    )
    done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["BaseException broken invariant: pending"] * 2


def test_failed_allocation_inside_the_guard_is_memory_error():
    testing = pytest.importorskip("_dadeduzevov_testing")
    with pytest.raises(MemoryError):
        testing.throw_inside_guard("alloc")
