"""The package for pip (`pip install --no-build-isolation --no-index .`): the Python files of
python/commpare and the compiled module, which CMake builds on the same core library as the
binary (the build needs cmake, g++, python3-dev and pybind11-dev; Ninja when present).

The version is the one of CMakeLists.txt's project(), so the package, the compiled module
and `commpare --version` cannot disagree."""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"^project\(\s*commpare\s+VERSION\s+([0-9.]+)", cmake.read(), re.M)
    if not found:
        sys.exit("setup.py: CMakeLists.txt has no project(commpare VERSION x.y.z)")
    return found.group(1)


def run(step, command):
    """Runs a CMake step; a failure ends the build on one line, below CMake's own message."""
    if subprocess.call(command) != 0:
        sys.exit(f"setup.py: the CMake {step} failed; its message is above")


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        ninja = shutil.which("ninja") is not None
        generator = ["-G", "Ninja"] if ninja else []
        # One CMake build folder per generator: CMake refuses to switch a folder's generator.
        build = os.path.abspath(os.path.join(self.build_temp, "cmake-ninja" if ninja else "cmake"))
        run("configure", ["cmake", "-S", ROOT, "-B", build, *generator,
                          "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCOMMPARE_BUILD_TESTS=OFF",
                          "-DCOMMPARE_BUILD_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}"])
        run("build", ["cmake", "--build", build, "--target", "commpare_python"])
        [built] = glob.glob(os.path.join(build, "python", "commpare", "_core*.so"))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(version=project_version(),
      ext_modules=[Extension("commpare._core", sources=[])],
      cmdclass={"build_ext": BuildWithCMake},
      # setuptools' own build folder, apart from CMake's build/.
      options={"build": {"build_base": "build-pip"}})
