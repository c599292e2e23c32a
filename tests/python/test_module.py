import importlib.machinery
import os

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
