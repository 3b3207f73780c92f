#!/usr/bin/env -S /usr/bin/python3
"""plot_run.py: the same tool as `python3 -m commpare plot` (see python/commpare/plot.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "python"))
from commpare.plot import *  # noqa: E402,F401,F403 (the tool's names, for older callers)

if __name__ == "__main__":
    sys.exit(main())
