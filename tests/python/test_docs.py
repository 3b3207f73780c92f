"""docs/python.md runs: its ```python blocks, in order, as one script in a fresh folder."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DOC = ROOT / "docs" / "python.md"


def python_blocks(text):
    return re.findall(r"^```python\n(.*?)^```$", text, flags=re.S | re.M)


def test_the_python_walkthrough_runs_and_writes_its_pictures(tmp_path):
    pytest.importorskip("networkx")
    pytest.importorskip("matplotlib")
    blocks = python_blocks(DOC.read_text(encoding="utf-8"))
    assert len(blocks) >= 5, "docs/python.md lost its code blocks"
    script = tmp_path / "walkthrough.py"
    script.write_text("\n\n".join(blocks), encoding="utf-8")
    env = dict(os.environ, MPLBACKEND="Agg",
               PYTHONPATH=os.pathsep.join(filter(None, [str(ROOT / "python"),
                                                        os.environ.get("PYTHONPATH")])))
    env.setdefault("COMMPARE_BUILD_DIR", str(ROOT / "build"))
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr[-3000:]
    # Every picture the page shows is one the blocks write.
    for picture in re.findall(r"!\[[^\]]*\]\(([^)]+\.png)\)", DOC.read_text(encoding="utf-8")):
        assert (tmp_path / picture).stat().st_size > 1000, picture
    assert "highest modularity: Q = " in done.stdout and "Louvain: " in done.stdout
