"""Each script runs as a command under Debian's python and explains itself with --help."""

import subprocess

import pytest

from conftest import SCRIPTS


@pytest.mark.parametrize("script, words", [
    ("convert_network.py", ["--community-attr", "--communities", "--format"]),
    ("benchmark_graphs.py", ["gn", "lfr"]),
    ("plot_run.py", ["--reference", "--network", "--max-nodes"]),
])
def test_script_runs_from_its_shebang(script, words):
    # Run the file itself, so its first line picks the interpreter.
    done = subprocess.run([str(SCRIPTS / script), "--help"], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(f"usage: {script}")
    for word in words:
        assert word in done.stdout
