"""Where the commpare executable is: $COMMPARE, then PATH, then this source tree's build."""

import os
import shutil

_SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def build_tree_binary():
    """build/src/commpare of the source tree this package sits in (it may not exist)."""
    return os.path.join(_SOURCE_ROOT, "build", "src", "commpare")


def find_binary():
    """The commpare executable to run: $COMMPARE when set, else the first on PATH, else the
    build tree's. The path is returned even when nothing is there, for the caller's message."""
    given = os.environ.get("COMMPARE")
    if given:
        return given
    return shutil.which("commpare") or build_tree_binary()
