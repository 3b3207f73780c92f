"""Counts in words, as every message of the package prints them."""


def counted(count, singular, plural=None):
    """"1 community", "2 communities": the count and the noun in the number it takes; the
    plural is the singular with "s" unless given."""
    return f"{count} {singular if count == 1 else (plural or singular + 's')}"
