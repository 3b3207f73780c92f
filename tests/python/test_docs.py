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
    # the sections on the profile, the answer rules, the stop rule and the page ran
    for shown in ("gamma-hat", "knee: Member(", "with converge=0"):
        assert shown in done.stdout
    assert (tmp_path / "lesmis.html").is_file()


def test_the_shell_examples_run_from_the_source_root():
    """docs/python.md's ```sh blocks, each run by bash from the checkout's root, against the
    build the tests use."""
    build = pathlib.Path(os.environ.get("COMMPARE_BUILD_DIR") or ROOT / "build")
    if not list((build / "python" / "commpare").glob("_core*")):
        pytest.skip("the compiled module is not built")
    blocks = re.findall(r"^```sh\n(.*?)^```$", DOC.read_text(encoding="utf-8"), flags=re.S | re.M)
    assert blocks, "docs/python.md lost its shell example"
    env = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""))
    env.pop("PYTHONPATH", None)
    for block in blocks:
        # the example names build/, where `make python` builds; the tests' build may be elsewhere
        script = block.replace("COMMPARE_BUILD_DIR=build ", f"COMMPARE_BUILD_DIR={build} ")
        done = subprocess.run(["bash", "-euc", script], cwd=ROOT, env=env, capture_output=True,
                              text=True, timeout=300)
        assert done.returncode == 0, done.stderr
        assert "objectives" in done.stdout
