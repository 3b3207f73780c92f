#!/usr/bin/env -S /usr/bin/python3
"""Whether a commpare results text and its JSON come whole from one run.

    check_pair.py TEXT JSON

The JSON must parse and record, under resultsText, the text file's name, its
size and its SHA-256; the text must match them. Exit status 0 when it does,
otherwise 1 with what is wrong in one line on standard error.
"""

import hashlib
import json
import os
import sys


def pair_problem(text_path, json_path):
    """None when the pair is whole, else what is wrong with it."""
    try:
        with open(json_path, encoding="utf-8") as stream:
            document = json.load(stream)
    except (OSError, ValueError) as error:
        return f"{json_path}: {error}"
    recorded = document.get("resultsText") if isinstance(document, dict) else None
    if not isinstance(recorded, dict) or not {"file", "bytes", "sha256"} <= recorded.keys():
        return f"{json_path}: records no resultsText (file, bytes, sha256)"
    try:
        with open(text_path, "rb") as stream:
            text = stream.read()
    except OSError as error:
        return f"{text_path}: {error}"
    if recorded["file"] != os.path.basename(text_path):
        return f"{json_path}: records the text file {recorded['file']!r}, not {text_path}"
    if recorded["bytes"] != len(text) or recorded["sha256"] != hashlib.sha256(text).hexdigest():
        return (f"{text_path}: {len(text)} bytes that do not match the {recorded['bytes']} "
                f"bytes and SHA-256 that {json_path} records: the two files are not from one run")
    return None


def main(argv=None):
    arguments = sys.argv[1:] if argv is None else argv
    if len(arguments) != 2:
        print("usage: check_pair.py TEXT JSON", file=sys.stderr)
        return 2
    problem = pair_problem(*arguments)
    if problem is not None:
        print(problem, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
