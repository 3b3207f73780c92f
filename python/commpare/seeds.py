"""Seeds derived from a base seed and a few names, the same on every machine."""

import hashlib


def derived_seed(*parts):
    """A 32-bit seed from the parts, stable across runs, machines and Python versions."""
    text = "/".join(str(part) for part in parts)
    return int.from_bytes(hashlib.sha256(text.encode("utf-8")).digest()[:4], "big")
