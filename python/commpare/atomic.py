"""Files that appear whole or not at all: each is written under a temporary
name in its own folder, then renamed over the final name.

A writer holds a shared flock on each of its temporaries until the temporary
has its final name, so that a later writer into the folder can tell the
temporaries of a killed process (no one holds them) from those being written,
on this host or on another sharing the folder, and removes the former."""

import fcntl
import os
import re
import stat
import tempfile

# The names _write_temporary gives: .<name>.<8 characters of mkstemp>.partial
_TEMPORARY = re.compile(r"\..+\.[a-z0-9_]{8}\.partial")


def _same_file(path, descriptor):
    """Whether `path`, not followed through a link, still leads to the open file."""
    try:
        named = os.lstat(path)
    except OSError:
        return False
    held = os.fstat(descriptor)
    return (named.st_dev, named.st_ino) == (held.st_dev, held.st_ino)


def remove_abandoned(directory):
    """Removes from `directory` the temporaries of this writer that no process holds (their
    writer was killed); returns how many."""
    removed = 0
    try:
        names = os.listdir(directory)
    except OSError:
        return 0
    for name in names:
        if not _TEMPORARY.fullmatch(name):
            continue
        path = os.path.join(directory, name)
        try:
            descriptor = os.open(path, os.O_RDWR | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError:
            continue
        try:
            if not stat.S_ISREG(os.fstat(descriptor).st_mode):
                continue
            try:
                fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                continue  # its writer holds it
            if _same_file(path, descriptor):
                os.remove(path)
                removed += 1
        except OSError:
            pass
        finally:
            os.close(descriptor)
    return removed


def _write_temporary(directory, name, text):
    """(path, descriptor) of a temporary holding `text`; the descriptor holds the
    temporary's shared lock and is closed once the temporary is renamed or removed."""
    while True:
        descriptor, temporary = tempfile.mkstemp(dir=directory, prefix=f".{name}.",
                                                 suffix=".partial")
        fcntl.flock(descriptor, fcntl.LOCK_SH)
        # Another writer may have taken the new file for abandoned before the lock was held.
        if _same_file(temporary, descriptor):
            break
        os.close(descriptor)
    try:
        # A second descriptor of the same open file writes the text: closing it reports a
        # failed write and leaves the lock, which belongs to the open file, held.
        with os.fdopen(os.dup(descriptor), "w", encoding="utf-8", newline="\n") as stream:
            stream.write(text)
        os.chmod(temporary, 0o644)
    except BaseException:
        os.remove(temporary)
        os.close(descriptor)
        raise
    return temporary, descriptor


def write_files(directory, files):
    """Writes every (name, text) of `files` into `directory` (created when missing), or none.

    All are written to temporary files first and renamed only when every one
    is complete; an OSError leaves the folder's earlier files as they were.
    Temporaries that killed writers left in the folder are removed first.
    """
    os.makedirs(directory, exist_ok=True)
    remove_abandoned(directory)
    temporaries = []
    try:
        for name, text in files:
            temporaries.append(_write_temporary(directory, name, text))
        for (name, _), (temporary, _) in zip(files, temporaries):
            os.replace(temporary, os.path.join(directory, name))
    finally:
        for temporary, descriptor in temporaries:
            if os.path.exists(temporary):
                os.remove(temporary)
            os.close(descriptor)


def write_text(path, text):
    """Writes one file whole or not at all."""
    directory, name = os.path.split(os.path.abspath(path))
    write_files(directory, [(name, text)])
