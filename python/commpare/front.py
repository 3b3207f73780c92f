"""The Pareto front of a run's archive, by the rule the engine marks it with: which members
are dominated and which repeat an earlier member's partition. Every reader of a document
that does not carry these flags (`load`, the explorer's pages) asks here."""

import math


def _pair(values):
    """Two raw values, not-a-number where a document holds null or nothing."""
    if not isinstance(values, (list, tuple)) or len(values) != 2:
        return (math.nan, math.nan)
    return tuple(v if isinstance(v, (int, float)) and not isinstance(v, bool) else math.nan
                 for v in values)


def _canonical(membership):
    """A membership renumbered by first appearance: equal for equal partitions (the engine's
    memberships are numbered so already)."""
    numbers = {}
    return tuple(numbers.setdefault(c, len(numbers)) for c in membership)


def front_flags(archive):
    """(dominated, duplicate_of) of each archive entry (dicts with "raw" and, where known,
    "membership", "Q" and "communities"), by the engine's rule: a member duplicates the
    earliest member with the same partition; among distinct partitions, a member is dominated
    when another is no worse in both raw values and better in one, or equal in both and
    earlier; a duplicate carries its original's flag, and a member with a not-a-number value
    neither dominates nor is dominated. Where a document lacks a membership, the same raw
    values, Q and community count stand for the same partition."""
    duplicate_of = [None] * len(archive)
    values = [_pair(entry.get("raw")) for entry in archive]
    earlier = {}
    for i, entry in enumerate(archive):
        key = (tuple("nan" if math.isnan(v) else v for v in values[i]), entry.get("Q"),
               entry.get("communities"))
        mine = entry.get("membership")
        mine = _canonical(mine) if mine else None
        for j, theirs in earlier.get(key, ()):
            if mine is None or theirs is None or mine == theirs:
                duplicate_of[i] = j
                break
        else:
            earlier.setdefault(key, []).append((i, mine))
    distinct = [i for i in range(len(archive)) if duplicate_of[i] is None
                and not any(math.isnan(v) for v in values[i])]
    dominated = [False] * len(archive)
    lowest = None
    # Sorted by first value, then second, then index, a member is dominated exactly when an
    # earlier one in that order has a second value no larger.
    for i in sorted(distinct, key=lambda i: (values[i], i)):
        if lowest is not None and lowest <= values[i][1]:
            dominated[i] = True
        else:
            lowest = values[i][1]
    for i, original in enumerate(duplicate_of):
        if original is not None:
            dominated[i] = dominated[original]
    return dominated, duplicate_of
