"""Runs the package's tests with pytest, or exits 77 (skipped) saying what
is missing. Arguments go to pytest."""

import os
import sys

missing = []
for module in ("numpy", "pytest"):
    try:
        __import__(module)
    except ImportError:
        missing.append(module)
if missing:
    print("skipped: %s not installed (scripts/setup.sh installs python3-%s)"
          % (" and ".join(missing), " python3-".join(missing)))
    sys.exit(77)

import pytest  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
try:
    import audioconv  # noqa: E402,F401  (loads the library)
except ImportError as failure:
    # A library from before the general C interface: nothing to test yet.
    if " lacks " in str(failure):
        print("skipped: %s" % failure)
        sys.exit(77)
    raise

here = os.path.dirname(os.path.abspath(__file__))
sys.exit(pytest.main(["-p", "no:cacheprovider", "-ra", here] + sys.argv[1:]))
