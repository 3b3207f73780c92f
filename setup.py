"""The package for pip (`pip install --no-build-isolation .`): the Python files of
python/commpare and the compiled module, which CMake builds on the same core library as the
binary (the build needs cmake, ninja-build, g++, python3-dev and pybind11-dev)."""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call([
            "cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DCOMMPARE_BUILD_TESTS=OFF", "-DCOMMPARE_BUILD_BENCH=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", build, "--target", "commpare_python"])
        [built] = glob.glob(os.path.join(build, "python", "commpare", "_core*.so"))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("commpare._core", sources=[])],
      cmdclass={"build_ext": BuildWithCMake})
