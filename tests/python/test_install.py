"""What README.md says about the package works: its Python session, and cmake --install."""

import os
import pathlib
import re
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("COMMPARE_BUILD_DIR") or ROOT / "build")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def module_built():
    if not list((BUILD / "python" / "commpare").glob("_core*.so")):
        pytest.skip(f"the Python module is not built in {BUILD}")


def python(code, cwd, **environment):
    return subprocess.run(["/usr/bin/python3", "-c", code], cwd=cwd, capture_output=True,
                          text=True, timeout=300,
                          env=dict(os.environ, MPLBACKEND="Agg", **environment))


def test_readme_session_plots_the_front_and_prints_the_best_communities(tmp_path):
    module_built()
    readme = (ROOT / "README.md").read_text()
    session = re.search(r"```python\n(.*?)```", readme, re.S).group(1)
    assert len(session.strip().splitlines()) == 5
    done = python(session, tmp_path, PYTHONPATH=str(ROOT / "python"),
                  COMMPARE_BUILD_DIR=str(BUILD))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "front.png").read_bytes().startswith(PNG_SIGNATURE)
    q, nmi, communities = done.stdout.split(" ", 2)
    assert 0.3 < float(q) < 0.45 and 0 < float(nmi) <= 1
    assert sorted(n for c in eval(communities) for n in c) == list(range(34))


def test_cmake_install_gives_a_working_binary_and_package(tmp_path):
    module_built()
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    binary = prefix / "bin" / "commpare"
    assert os.access(binary, os.X_OK)
    [package] = [p.parent for p in prefix.glob("lib/*/*/commpare/__init__.py")]
    # Outside the source tree, with no build tree to fall back on.
    used = python("import commpare, networkx as nx\n"
                  "from commpare import binary\n"
                  "result = commpare.run(nx.karate_club_graph(), seed=1, generations=5)\n"
                  "result.explore('page.html')\n"
                  "print(commpare.__file__, binary.find_binary(), len(result.front))",
                  tmp_path, PYTHONPATH=str(package.parent),
                  COMMPARE_BUILD_DIR=str(tmp_path / "nowhere"), COMMPARE="",
                  PATH=f"{prefix / 'bin'}:{os.environ['PATH']}")
    assert used.returncode == 0, used.stderr
    location, found, members = used.stdout.split()
    assert location == str(package / "__init__.py")
    assert found == str(binary) and int(members) > 0
    # the explorer's script and style are installed with the package and inlined in its pages
    page = (tmp_path / "page.html").read_text()
    assert "function frontPage()" in page and "#tooltip" in page


def project_version():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"^project\(commpare VERSION ([0-9.]+)", cmake, re.M).group(1)


@pytest.mark.parametrize("build", ["built", "not built"])
def test_package_version_is_the_cmake_project_version(tmp_path, build):
    # Without the compiled module the package still knows its version, from the source tree.
    if build == "built":
        module_built()
    where = str(BUILD) if build == "built" else str(tmp_path / "nowhere")
    done = python("import commpare, sys\n"
                  "print(commpare.__version__, 'commpare._core' in sys.modules)",
                  tmp_path, PYTHONPATH=str(ROOT / "python"), COMMPARE_BUILD_DIR=where)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [project_version(), str(build == "built")]


def test_binary_and_pip_metadata_give_the_cmake_project_version(tmp_path):
    binary = BUILD / "src" / "commpare"
    if not os.access(binary, os.X_OK):
        pytest.skip(f"the binary is not built in {BUILD}")
    printed = subprocess.run([str(binary), "--version"], capture_output=True, text=True,
                             timeout=60)
    assert printed.returncode == 0 and printed.stdout == f"commpare {project_version()}\n"
    # What pip records as the package's version.
    metadata = subprocess.run(["/usr/bin/python3", str(ROOT / "setup.py"), "--version"],
                              cwd=tmp_path, capture_output=True, text=True, timeout=120)
    assert metadata.returncode == 0, metadata.stderr
    assert metadata.stdout.splitlines()[-1] == project_version()


def test_missing_pybind11_stops_the_configure_naming_the_debian_package(tmp_path):
    done = subprocess.run(["cmake", "-S", str(ROOT), "-B", str(tmp_path / "build"),
                           "-DCOMMPARE_BUILD_TESTS=OFF", "-DCOMMPARE_BUILD_BENCH=OFF",
                           "-DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON"],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode != 0
    said = [line for line in done.stderr.splitlines() if "pybind11" in line]
    assert said == ["  pybind11 not found: apt-get install pybind11-dev"], done.stderr
