import importlib
import os
import sys

# The sanitizer run points this at its own build of the module; otherwise the
# installed module is tested.
_module_dir = os.environ.get("DADEDUZEVOV_MODULE_DIR")
if _module_dir:
    sys.path.insert(0, _module_dir)

# The test-only extension lives in its own build folder, searched last so that
# it never shadows the module under test. When the suite is told where it is,
# it must be there: its tests are not to be skipped quietly.
_testing_dir = os.environ.get("DADEDUZEVOV_TESTING_DIR")
if _testing_dir:
    sys.path.append(_testing_dir)
    importlib.import_module("_dadeduzevov_testing")
