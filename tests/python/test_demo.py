"""The front door's builds and demo: scripts/demo.sh (what `make demo` runs) prints the run's own
output, then a summary of the selected member and the page to open, or how to write the page
when this Python cannot; `make python` builds the binary and the module and no test."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import ROOT, commpare_binary
from test_explore import page_data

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
    assert page_data(page)["document"] == json.loads((tmp_path / f"{RESULT}.json").read_text())


def test_demo_says_how_to_write_the_page_when_python_has_no_layout(tmp_path):
    # a Python that finds neither networkx nor igraph
    blocker = tmp_path / "blocker"
    blocker.mkdir()
    for name in ("networkx", "igraph"):
        (blocker / f"{name}.py").write_text(f'raise ImportError("No module named {name!r}")\n')
    python = tmp_path / "python-without-layout"
    python.write_text(f'#!/bin/sh\nPYTHONPATH={blocker}:$PYTHONPATH exec /usr/bin/python3 "$@"\n')
    python.chmod(0o755)
    folder = tmp_path / "run"
    folder.mkdir()
    summary = summary_of(run_demo(folder, python))
    page = folder / f"{RESULT}.html"
    assert not page.exists()
    assert summary[0] == selected_line(folder)
    assert summary[1] == "The run's page was not written: ImportError: No module named 'networkx'"
    assert summary[2] == "It needs Python with networkx (apt-get install python3-networkx); then"
    assert summary[4] == f"writes {os.path.relpath(page, ROOT)} to open in a browser."
    # the command it gives writes the page, with a Python that has a layout
    command = summary[3].strip().replace(str(python), "/usr/bin/python3")
    assert command.startswith("PYTHONPATH=python ")
    subprocess.run(command, shell=True, cwd=ROOT, check=True, capture_output=True, timeout=300)
    assert page_data(page)["document"]["reported"]["index"] == json.loads(
        (folder / f"{RESULT}.json").read_text())["reported"]["index"]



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
