"""The compiled module commpare._core, found once: installed beside the package, or in a
source checkout's build tree. Every module that needs it asks here, so that none of them
imports another for it."""

import importlib
import os

_SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def load_core():
    """The compiled module: installed beside this file, or else in a source checkout's build
    tree ($COMMPARE_BUILD_DIR, default build/), where CMake writes it."""
    try:
        return importlib.import_module("commpare._core")
    except ImportError:
        pass
    package = importlib.import_module("commpare")
    build = os.environ.get("COMMPARE_BUILD_DIR") or os.path.join(_SOURCE_ROOT, "build")
    folder = os.path.join(os.path.abspath(build), "python", "commpare")
    if os.path.isdir(folder) and folder not in package.__path__:
        package.__path__.append(folder)
    try:
        return importlib.import_module("commpare._core")
    except ImportError as error:
        raise ImportError(
            "commpare's compiled module is not built: build it with `make python` in "
            "the source tree, or install the package (see docs/installing.md)") from error
