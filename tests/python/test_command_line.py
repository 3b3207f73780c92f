"""Each tool of `python3 -m commpare` explains itself with --help, and a script of bench/
runs as a command under Debian's python."""

import os
import subprocess
import sys

import pytest

from conftest import BENCH, ROOT


@pytest.mark.parametrize("tool, words", [
    ("convert", ["--community-attr", "--communities", "--format"]),
    ("benchmark", ["gn", "lfr"]),
    ("plot", ["--reference", "--network", "--max-nodes"]),
])
def test_tool_explains_itself(tool, words):
    done = subprocess.run([sys.executable, "-m", "commpare", tool, "--help"],
                          capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(f"usage: python3 -m commpare {tool}")
    for word in words:
        assert word in done.stdout


def test_bench_script_runs_from_its_shebang():
    # Run the file itself, so its first line picks the interpreter.
    done = subprocess.run([str(BENCH / "planted_network.py"), "--help"], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("usage: planted_network.py")
    assert "--mixing" in done.stdout
