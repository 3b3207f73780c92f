"""More threads than the system will start: both doors stop with one clear error.

A thread that cannot start (a memory limit too small for its stack) used to
leave the threads already started joinable, and the process ended by
std::terminate (exit status 134, and the Python interpreter with it).
"""

import os
import resource
import shutil
import subprocess


from conftest import ROOT, commpare_binary

MESSAGE = ("could not start thread {} of the {} asked for (Resource temporarily unavailable); "
           "ask for fewer threads")


def limit_address_space(size):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (size, size))



def started_thread(line, asked):
    """The thread number the message names, checked against the rest of it."""
    prefix = "could not start thread "
    assert line.startswith(prefix), line
    number = line[len(prefix):].split(" ", 1)[0]
    assert line == MESSAGE.format(number, asked)
    return int(number)


def test_the_command_line_names_the_thread_it_could_not_start(tmp_path):
    for name in ("karate.txt", "reference.txt"):
        shutil.copy(ROOT / "examples" / "karate" / name, tmp_path / name)
    done = subprocess.run(
        [str(commpare_binary()), "--threads", "64", "--quiet", "1", "100", "20", "3", "0.8",
         "0.2", "karate.txt", "reference.txt", "1", "2", "1", "16", "17"],
        cwd=tmp_path, capture_output=True, text=True, timeout=120,
        env=dict(os.environ, COMMPARE_SEED="1"), preexec_fn=limit_address_space(400_000 * 1024))
    assert done.returncode == 1, done.stderr
    last = done.stderr.splitlines()[-1]
    assert last.startswith("commpare: ")
    assert 1 < started_thread(last[len("commpare: "):], 64) <= 64
    assert sorted(p.name for p in tmp_path.iterdir()) == ["karate.txt", "reference.txt"]


def test_python_raises_runtime_error_and_the_interpreter_goes_on():
    script = (
        "import networkx as nx, commpare\n"
        "try:\n"
        "    commpare.run(nx.karate_club_graph(), population=10, generations=1, seed=1,"
        " threads=1024)\n"
        "except RuntimeError as error:\n"
        "    print(error)\n"
        "print(commpare.run(nx.karate_club_graph(), population=10, generations=1, seed=1,"
        " threads=2).seed)\n")
    done = subprocess.run(
        ["/usr/bin/python3", "-c", script], capture_output=True, text=True, timeout=300,
        env=dict(os.environ, PYTHONPATH=str(ROOT / "python")),
        preexec_fn=limit_address_space(3 << 30))
    assert done.returncode == 0, done.stderr
    error, seed = done.stdout.splitlines()
    assert 1 < started_thread(error, 1024) <= 1024
    assert seed == "1"
