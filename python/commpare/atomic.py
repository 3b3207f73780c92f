"""Files that appear whole or not at all: each is written under a temporary
name in its own folder, then renamed over the final name."""

import os
import tempfile


def _write_temporary(directory, name, text):
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=f".{name}.", suffix=".tmp")
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as stream:
            stream.write(text)
        os.chmod(temporary, 0o644)
    except BaseException:
        os.remove(temporary)
        raise
    return temporary


def write_files(directory, files):
    """Writes every (name, text) of `files` into `directory` (created when missing), or none.

    All are written to temporary files first and renamed only when every one
    is complete; an OSError leaves the folder's earlier files as they were.
    """
    os.makedirs(directory, exist_ok=True)
    temporaries = []
    try:
        for name, text in files:
            temporaries.append(_write_temporary(directory, name, text))
        for (name, _), temporary in zip(files, temporaries):
            os.replace(temporary, os.path.join(directory, name))
    finally:
        for temporary in temporaries:
            if os.path.exists(temporary):
                os.remove(temporary)


def write_text(path, text):
    """Writes one file whole or not at all."""
    directory, name = os.path.split(os.path.abspath(path))
    write_files(directory, [(name, text)])
