"""The command line's results files: two runs into one folder, and writes that fail.

The text file and its JSON must always be found as a pair from one run (the
JSON records the text's size and SHA-256), or not at all; a write that fails
names its cause and leaves the earlier pair as it was.
"""

import hashlib
import json
import os
import pathlib
import resource
import shutil
import subprocess
import tempfile

import pytest

from conftest import ROOT, commpare_binary

KARATE = ROOT / "examples" / "karate"
TEXT = "karate.txt_16_17_result.txt"
JSON = "karate.txt_16_17_result.json"


def arguments(folder, reference, selection=0):
    return ["--threads", "1", "--quiet", "1", "100", "20", "3", "0.8", "0.2",
            str(folder / "karate.txt"), str(reference), "1", str(selection), "1", "16", "17"]


def start(folder, seed, reference=None, selection=0, **options):
    return subprocess.Popen(
        [str(commpare_binary())] + arguments(folder, reference or folder / "reference.txt",
                                             selection),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        env=dict(os.environ, COMMPARE_SEED=str(seed)), **options)


def run(folder, seed, **options):
    process = start(folder, seed, **options)
    out, err = process.communicate(timeout=120)
    return process.returncode, out, err


def karate_folder(folder):
    for name in ("karate.txt", "reference.txt"):
        shutil.copy(KARATE / name, folder / name)
    return folder


def pair_of(folder):
    """The results text and JSON in `folder`, as bytes (None when absent)."""
    return tuple((folder / name).read_bytes() if (folder / name).exists() else None
                 for name in (TEXT, JSON))


def assert_one_run(text, document):
    """Both files come from one run: the JSON's record of the text, and the
    archive listing of the text against the JSON's own rescaled values."""
    assert document["resultsText"] == {
        "file": TEXT, "bytes": len(text), "sha256": hashlib.sha256(text).hexdigest()}
    listed = "".join(f"1 {i} {m['rescaled'][0]:.6f} {m['rescaled'][1]:.6f} \n"
                     for i, m in enumerate(document["archive"]))
    assert text.decode() == listed


def test_two_runs_racing_into_one_folder_leave_one_runs_pair(tmp_path):
    folder = karate_folder(tmp_path)
    seeds = (11, 12)
    # The two seeds' answers differ, so a mixed pair shows.
    alone = {}
    for seed in seeds:
        assert run(folder, seed)[0] == 0
        alone[seed] = json.loads((folder / JSON).read_text())["archive"]
    assert alone[11] != alone[12]
    for race in range(300):
        for name in (TEXT, JSON):
            (folder / name).unlink(missing_ok=True)
        processes = [start(folder, seed) for seed in seeds]
        outcomes = [(p.wait(timeout=120), p.stderr.read()) for p in processes]
        for p in processes:
            p.stdout.close()
            p.stderr.close()
        assert [code for code, _ in outcomes] == [0, 0], (race, outcomes)
        text, document = pair_of(folder)
        document = json.loads(document)
        assert document["archive"] == alone[document["seed"]], race
        assert_one_run(text, document)
        assert sorted(p.name for p in folder.iterdir()) == sorted(
            ["karate.txt", "reference.txt", TEXT, JSON]), race


@pytest.fixture
def small_file_system():
    """A 64 KiB tmpfs (root only), unmounted afterwards."""
    if os.geteuid() != 0:
        pytest.skip("mounting a file system needs root")
    mount_point = tempfile.mkdtemp(prefix="commpare_tmpfs_")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mount_point]).returncode:
        os.rmdir(mount_point)
        pytest.skip("tmpfs cannot be mounted here")
    try:
        yield pathlib.Path(mount_point)
    finally:
        subprocess.run(["umount", mount_point], check=True)
        os.rmdir(mount_point)


def fill_leaving(folder, free_bytes):
    """Fills the file system of `folder` up to `free_bytes` left."""
    status = os.statvfs(folder)
    (folder / "filler").write_bytes(b"\0" * (status.f_bavail * status.f_frsize - free_bytes))


def limit_file_size(limit):
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))


# Each way a write fails: how, what standard error names, and whether the
# check before the search finds it (no generation ran).
@pytest.mark.parametrize("how, cause, before_search", [
    # The text fits under the limit, the JSON does not: the run was killed by
    # SIGXFSZ between the two files.
    ("file size limit", f"{JSON}: cannot write the JSON results: File too large", False),
    # Room for the text's page but not the JSON's.
    ("full disk", f"{JSON}: cannot write the JSON results: No space left on device", False),
    ("read-only file system",
     f"{TEXT}: cannot write the results file: Read-only file system", True),
])
def test_a_failed_write_names_its_cause_and_keeps_the_earlier_pair(
        tmp_path, request, how, cause, before_search):
    if how == "file size limit":
        folder = karate_folder(tmp_path)
    else:
        folder = karate_folder(request.getfixturevalue("small_file_system"))
    reference = tmp_path / "reference-outside.txt"
    shutil.copy(KARATE / "reference.txt", reference)
    assert run(folder, 5, reference=reference)[0] == 0
    earlier = pair_of(folder)
    assert len(earlier[0]) < 4096 < len(earlier[1])

    options = {}
    if how == "file size limit":
        options["preexec_fn"] = limit_file_size(4096)
    elif how == "full disk":
        fill_leaving(folder, 4096)
    else:
        subprocess.run(["mount", "-o", "remount,ro", str(folder)], check=True)
    code, out, err = run(folder, 6, reference=reference, **options)

    assert code == 1, err
    assert out.endswith("Warning: Can not open the file!\n")
    assert ("normalized values" not in out) == before_search
    assert err.splitlines()[-1] == f"commpare: {folder}/{cause}"
    assert pair_of(folder) == earlier
    assert not [p.name for p in folder.iterdir()
                if p.name.startswith("karate.txt_") and p.name not in (TEXT, JSON)]


@pytest.mark.skipif(os.geteuid() == 0, reason="root writes into a read-only folder")
def test_a_read_only_folder_is_refused_before_the_search(tmp_path):
    (tmp_path / "runs").mkdir()
    folder = karate_folder(tmp_path / "runs")
    reference = tmp_path / "reference.txt"
    shutil.copy(KARATE / "reference.txt", reference)
    folder.chmod(0o555)
    try:
        code, out, err = run(folder, 6, reference=reference)
    finally:
        folder.chmod(0o755)
    assert code == 1
    assert "normalized values" not in out
    assert err.splitlines()[-1] == (
        f"commpare: {folder}/{TEXT}: cannot write the results file: Permission denied")
    assert pair_of(folder) == (None, None)
