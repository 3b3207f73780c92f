"""The front door's builds and demo: scripts/demo.sh (what `make demo` runs) prints the run's own
output, then a summary of the selected member and the page to open, or how to write the page
when this Python cannot; `make python` builds the binary and the module and no test."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import ROOT, commpare_binary, python_without
from test_explore import page_data, page_document

KARATE = ROOT / "examples" / "karate"
RESULT = "karate.txt_16_17_result"


def run_demo(folder, python=None):
    for name in ("karate.txt", "reference.txt", "community.txt"):
        shutil.copy(KARATE / name, folder / name)
    environment = dict(os.environ)
    if python is not None:
        environment["PYTHON"] = str(python)
    done = subprocess.run([str(ROOT / "scripts" / "demo.sh"), str(commpare_binary()),
                           str(folder)], cwd=ROOT, capture_output=True, text=True, timeout=300,
                          env=environment)
    assert done.returncode == 0, done.stderr
    return done.stdout


def summary_of(output):
    """The lines after the summary's heading, which close the output."""
    lines = output.splitlines()
    assert lines.count("== summary ==") == 1
    return lines[lines.index("== summary ==") + 1:]


def selected_line(folder):
    reported = json.loads((folder / f"{RESULT}.json").read_text())["reported"]
    return (f"The selected member, the farthest from the reference points, is member "
            f"{reported['index']}: Q {reported['Q']:f}, NMI {reported['NMI']:f} against "
            f"community.txt, {reported['CommNum']} communities.")


def test_demo_shows_the_run_then_the_selected_member_and_its_page(tmp_path):
    output = run_demo(tmp_path)
    # the run's output as it prints it: every generation's line, then the results file whole
    for generation in range(50):
        assert f"there are {generation} generation.\n" in output
    results = (tmp_path / f"{RESULT}.txt").read_text()
    heading = f"== {RESULT}.txt ==\n"
    assert heading + results in output
    assert output.index(heading) < output.index("== summary ==")

    summary = summary_of(output)
    page = tmp_path / f"{RESULT}.html"
    assert summary == [
        selected_line(tmp_path),
        "To look at the run (its front, each member's communities drawn on the network),",
        f"open its page in a browser:  xdg-open {os.path.relpath(page, ROOT)}"]
    # the figures are those of the results file too
    reported = json.loads((tmp_path / f"{RESULT}.json").read_text())["reported"]
    assert f"Q value {reported['Q']:f}" in results and f"NMI is {reported['NMI']:f}" in results
    assert f"CommNum is {reported['CommNum']}" in results
    # the page is the run's
    assert page_document(page_data(page)) == json.loads((tmp_path / f"{RESULT}.json").read_text())


def test_demo_writes_the_page_with_a_python_that_has_no_networkx_igraph_or_numpy(tmp_path):
    python = python_without(tmp_path)
    done = subprocess.run([str(python), "-c", "import numpy"], capture_output=True, text=True)
    assert done.returncode != 0 and "No module named 'numpy'" in done.stderr
    folder = tmp_path / "run"
    folder.mkdir()
    summary = summary_of(run_demo(folder, python))
    page = folder / f"{RESULT}.html"
    assert summary == [
        selected_line(folder),
        "To look at the run (its front, each member's communities drawn on the network),",
        f"open its page in a browser:  xdg-open {os.path.relpath(page, ROOT)}"]
    # no layout library: the page carries the network and lays it out in the browser
    data = page_data(page)
    assert data["network"]["drawn"] and data["network"]["layout"] is None
    assert len(data["network"]["edges"]) == 2 * 78
    assert page_document(data) == json.loads((folder / f"{RESULT}.json").read_text())


def test_make_python_builds_the_binary_and_the_module_and_no_test(tmp_path):
    if not (shutil.which("make") and shutil.which("ninja") and shutil.which("cmake")):
        pytest.skip("make, ninja or cmake is missing")
    build = tmp_path / "build"
    plan = subprocess.run(["make", "-n", "python", f"BUILD_DIR={build}"], cwd=ROOT,
                          capture_output=True, text=True, check=True, timeout=60).stdout
    steps = plan.splitlines()
    [configure] = [line for line in steps if line.startswith("cmake -S")]
    [compile_step] = [line for line in steps if line.startswith("cmake --build")]
    subprocess.run(configure, shell=True, cwd=ROOT, check=True, capture_output=True, timeout=300)
    targets = compile_step.split("--target", 1)[1].split()

    def commands(*names):
        return subprocess.run(["ninja", "-C", str(build), "-t", "commands", *names],
                              capture_output=True, text=True, check=True, timeout=60).stdout

    planned = commands(*targets)
    outputs = {line.rsplit(" -o ", 1)[1].split()[0] for line in planned.splitlines()
               if " -o " in line}
    assert "src/commpare" in outputs
    assert any(out.startswith("python/commpare/_core.") and out.endswith(".so")
               for out in outputs)
    assert "tests/" in commands("all")  # what a whole build compiles, and make python does not
    assert "tests/" not in planned and "bench/" not in planned
