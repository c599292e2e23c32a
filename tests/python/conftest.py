import os
import sys

# The sanitizer run points this at its own build of the module.
_module_dir = os.environ.get("DADEDUZEVOV_MODULE_DIR")
if _module_dir:
    sys.path.insert(0, _module_dir)
