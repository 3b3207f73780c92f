"""Hypervolume of a run's front in a space shared by every run of one network and pair.

Both objectives are minimised. The space: each objective is mapped to [0, 1] by its range
over the points of all the runs' fronts of that network and pair (an objective that takes a
single value there is only shifted to 0), and the hypervolume is the area that a front
dominates up to the reference point (1.1, 1.1). The runs of one network and pair then have
figures on one scale; a point beyond the reference adds nothing. Another sweep's runs of the
same network and pair may join the space (aggregate.py --space-with), so that two sweeps'
figures, of two searches for example, are on one scale too. These are the definitions of bench/pairs_front.py, whose space is a peer pool's.
"""

REFERENCE = 1.1


def nondominated(points):
    """The points no other point weakly dominates (duplicates kept once), sorted by the
    first value."""
    front = []
    for x, y in sorted(set(map(tuple, points))):
        if not front or y < front[-1][1]:
            front.append((x, y))
    return front


def hypervolume(points, reference=REFERENCE):
    """Area dominated by the points and bounded by (reference, reference), in the
    normalised space; points beyond the reference add nothing."""
    inside = [(x, y) for x, y in nondominated(points) if x < reference and y < reference]
    area = 0.0
    for i, (x, y) in enumerate(inside):  # each point adds the strip up to the next one
        right = inside[i + 1][0] if i + 1 < len(inside) else reference
        area += (right - x) * (reference - y)
    return area


def normaliser(points):
    """Maps raw (x, y) into the space of `points`: each value's range over them to [0, 1]."""
    def span(k):
        column = [point[k] for point in points]
        low, high = min(column), max(column)
        return low, (high - low) if high > low else 1.0

    (low_x, span_x), (low_y, span_y) = span(0), span(1)
    return lambda x, y: ((x - low_x) / span_x, (y - low_y) / span_y)


def shared_hypervolumes(fronts, others=()):
    """The hypervolume of each front (a list of raw (x, y) points) in the space of all of
    them together with the fronts `others` (which only widen the space); None for a front
    without points."""
    every = [point for front in list(fronts) + list(others) for point in front]
    if not every:
        return [None for _ in fronts]
    scale = normaliser(every)
    return [hypervolume([scale(x, y) for x, y in front]) if front else None
            for front in fronts]
