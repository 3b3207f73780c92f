"""Where the commpare executable is: $COMMPARE, then PATH, then this source tree's build."""

import collections
import os
import shutil
import subprocess

_SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def build_tree_binary():
    """build/src/commpare of the source tree this package sits in (it may not exist)."""
    return os.path.join(_SOURCE_ROOT, "build", "src", "commpare")


def find_binary():
    """The commpare executable to run: $COMMPARE when set, else the first on PATH, else the
    build tree's. The path is returned even when nothing is there, for the caller's message."""
    given = os.environ.get("COMMPARE")
    if given:
        return given
    return shutil.which("commpare") or build_tree_binary()


Objective = collections.namedtuple("Objective", "id name measures better")


def parse_objective_table(text):
    """The rows of the objective table as `commpare --objectives` prints it (a header line,
    then "id<TAB>name<TAB>what it measures<TAB>better" lines)."""
    rows = [line.split("\t") for line in text.splitlines()[1:]]
    return [Objective(int(row[0]), *row[1:]) for row in rows]


def objective_id(value, table):
    """The id of an objective given by its id or by its name in `table` (rows of
    parse_objective_table): the name in any case, or the start of exactly one name
    ("modularity" for modularityComplement). ValueError names what is unknown or ambiguous;
    TypeError for a value that is neither a whole number nor a text."""
    if isinstance(value, str):
        text = value.strip()
        if text.lstrip("+-").isdigit():
            return int(text)
        wanted = text.lower()
        exact = [row.id for row in table if row.name.lower() == wanted]
        if exact:
            return exact[0]
        starting = [row for row in table if wanted and row.name.lower().startswith(wanted)]
        if len(starting) == 1:
            return starting[0].id
        if starting:
            raise ValueError(f"objective '{value}' is ambiguous: it begins "
                             f"{', '.join(row.name for row in starting)}")
        raise ValueError(f"no objective is named '{value}' (names: "
                         f"{', '.join(row.name for row in table)})")
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"objective {value!r} is neither an id nor a name")
    return value


def objective_table(binary):
    """The objective table of a commpare executable; OSError when it cannot be run."""
    done = subprocess.run([binary, "--objectives"], capture_output=True, text=True)
    if done.returncode != 0:
        raise OSError(f"{binary} --objectives exited with status {done.returncode}")
    return parse_objective_table(done.stdout)
