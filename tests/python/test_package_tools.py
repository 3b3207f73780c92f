"""python3 -m commpare and the modules its tools share: subcommands, the binary lookup, writes
that land whole or not at all."""

import os
import pathlib
import stat
import subprocess
import sys

import pytest

from conftest import ROOT

from commpare import atomic, binary  # noqa: E402


def package_command(*arguments, cwd=None):
    environment = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    return subprocess.run(["/usr/bin/python3", "-m", "commpare", *map(str, arguments)],
                          capture_output=True, text=True, env=environment, cwd=cwd, timeout=120)


def test_help_lists_every_subcommand_and_unknown_ones_are_refused():
    done = package_command("--help")
    assert done.returncode == 0
    for name in ("run", "convert", "benchmark", "plot", "reference-front", "explore"):
        assert f"\n  {name} " in done.stdout
    assert max(len(line) for line in done.stdout.splitlines()) <= 80
    wrong = package_command("frobnicate")
    assert wrong.returncode == 2
    assert "unknown subcommand 'frobnicate'" in wrong.stderr


def test_subcommand_and_tool_function_write_the_same_files(tmp_path):
    source = tmp_path / "net.txt"
    source.write_text("# one-way edges, string ids\nb a\nc b\nd c\na c\n")
    package = package_command("convert", source, "--out", tmp_path / "package")
    # What the commpare-convert entry point of an installed package calls.
    script = subprocess.run([sys.executable, "-c", "import sys; from commpare.tools.convert "
                             "import main; sys.exit(main())", str(source), "--out",
                             str(tmp_path / "script")], capture_output=True, text=True,
                            env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    assert package.returncode == script.returncode == 0
    for name in ("net.txt", "nodes.tsv"):
        assert (tmp_path / "package" / name).read_bytes() == \
            (tmp_path / "script" / name).read_bytes()
    assert (tmp_path / "package" / "net.txt").read_text() == \
        "1\t2\n1\t3\n2\t1\n2\t3\n3\t1\n3\t2\n3\t4\n4\t3\n"
    failed = package_command("convert", tmp_path / "absent.txt", "--out", tmp_path / "x")
    assert failed.returncode == 1
    assert failed.stderr.startswith("python3 -m commpare convert: error: ")


def executable(path):
    path.write_text("#!/bin/sh\n")
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


@pytest.mark.parametrize("given, on_path, expected", [
    ("env", True, "env"),
    (None, True, "path"),
    (None, False, "build"),
], ids=["COMMPARE first", "then PATH", "then the build tree"])
def test_binary_lookup_order(tmp_path, monkeypatch, given, on_path, expected):
    folder = tmp_path / "bin"
    folder.mkdir()
    on_path_binary = executable(folder / "commpare")
    monkeypatch.setenv("PATH", str(folder) if on_path else str(tmp_path / "empty"))
    if given:
        monkeypatch.setenv("COMMPARE", str(tmp_path / "chosen"))
    else:
        monkeypatch.delenv("COMMPARE", raising=False)
    found = binary.find_binary()
    assert found == {"env": str(tmp_path / "chosen"), "path": str(on_path_binary),
                     "build": str(ROOT / "build" / "src" / "commpare")}[expected]


def test_write_files_replaces_all_or_nothing(tmp_path):
    (tmp_path / "a.txt").write_text("old a\n")
    atomic.write_files(tmp_path, [("a.txt", "new a\n"), ("b.txt", "new b\n")])
    assert (tmp_path / "a.txt").read_text() == "new a\n"
    assert (tmp_path / "b.txt").read_text() == "new b\n"
    assert oct((tmp_path / "b.txt").stat().st_mode & 0o777) == "0o644"
    # The second file cannot be written: the first keeps its old content.
    with pytest.raises(OSError):
        atomic.write_files(tmp_path, [("a.txt", "newer a\n"), ("missing/c.txt", "c\n")])
    assert (tmp_path / "a.txt").read_text() == "new a\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.txt", "b.txt"]
    atomic.write_text(tmp_path / "a.txt", "single\n")
    assert pathlib.Path(tmp_path / "a.txt").read_text() == "single\n"


HOLDER = """
import sys
sys.path.insert(0, {python!r})
from commpare import atomic
path, _ = atomic._write_temporary({folder!r}, "result.json", "half written")
print(path, flush=True)
sys.stdin.read()
"""


def test_a_killed_writers_temporaries_are_removed_and_a_living_ones_stay(tmp_path):
    # Two writers stopped with a temporary written and held: one is killed, one lives on.
    source = HOLDER.format(python=str(ROOT / "python"), folder=str(tmp_path))
    writers = [subprocess.Popen(["/usr/bin/python3", "-c", source], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True) for _ in range(2)]
    killed, living = [pathlib.Path(w.stdout.readline().strip()) for w in writers]
    writers[0].kill()
    writers[0].wait()
    assert killed.exists() and living.exists()
    # Names a writer does not give stay whatever happens.
    alike = [".result.json.abc.partial", "result.json.abcdefgh.partial", ".x.ABCDEFGH.partial"]
    for name in alike:
        (tmp_path / name).write_text("kept")

    atomic.write_text(tmp_path / "other.txt", "other\n")
    assert not killed.exists(), "no one holds it"
    assert living.exists(), "its writer holds it"
    assert all((tmp_path / name).exists() for name in alike)
    writers[1].communicate("")
    assert atomic.remove_abandoned(tmp_path) == 1
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(alike + ["other.txt"])
