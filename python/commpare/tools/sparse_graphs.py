"""Sparse, heterogeneous benchmark graphs with planted communities, drawn with numpy.

Two models, both fixed by their parameters and a seed (numpy's PCG64 generator):

- `lfr_configuration`: an LFR-like graph wired by configuration models. Degrees
  follow a power law of exponent tau1 on [k_min, max_degree] (k_min found so
  that the expected degree is the asked average), community sizes a power law
  of exponent tau2 on [min_community, max_community] summing to n. Each node
  keeps (1 - mu) k of its links inside its community, rounded up or down at
  random so that the mean is exact, and the rest outside; nodes are placed, largest internal degree first, into a community
  large enough to hold their internal links (drawn in proportion to the free
  places). Internal stubs are paired at random inside each community, external
  stubs at random across communities.
- `degree_corrected_block_model`: Karrer and Newman's degree-corrected block
  model with a planted-partition block matrix. Each node gets a heavy-tailed
  propensity (its expected degree, the same power law without rounding) and a
  community drawn at random; each community holds Poisson((1 - mu) vol_c / 2)
  links whose ends are drawn in proportion to the propensities inside it, and
  the graph Poisson(mu vol / 2) links whose ends are drawn in proportion to the
  propensities over the whole graph, redrawn while both fall in one community.

A simple graph is what commpare reads, so both drop self-loops and repeated
links: the LFR-like wiring re-pairs the stubs of a rejected link for up to
`PAIRING_ROUNDS` rounds and drops what is left; the block model collapses
repeats. A node left without links gets one link to a member of its own
community drawn at random (in the block model, in proportion to the
propensities), since the network format cannot hold an isolated node. Both
count what they dropped and added in `graph.graph`.

Cost: O(n + m) numpy work apart from the placement of nodes, which is one
Python step of O(log C) per node (C communities); 50,000 nodes take one to
two seconds (the block model draws its graph three times, see below).
"""

import bisect
import math

PAIRING_ROUNDS = 50
BLOCK_MODEL_CORRECTIONS = 2


def _power_law_cdf(x, low, high, tau):
    """P(X <= x) for X with density proportional to x^-tau on [low, high]."""
    if tau == 1:
        return math.log(x / low) / math.log(high / low)
    return (x ** (1 - tau) - low ** (1 - tau)) / (high ** (1 - tau) - low ** (1 - tau))


def _power_law_draw(rng, count, low, high, tau):
    """`count` draws of density proportional to x^-tau on [low, high] (inverse transform)."""
    u = rng.random(count)
    if tau == 1:
        return low * (high / low) ** u
    a, b = low ** (1 - tau), high ** (1 - tau)
    return (a + u * (b - a)) ** (1 / (1 - tau))


def _floored_mean(low, top, tau):
    """E[floor(X)] for X on [low, top + 1) with density proportional to x^-tau: the mean of
    the whole numbers low .. top that the draws are rounded down to."""
    high = top + 1
    mean = 0.0
    previous = 0.0
    for k in range(int(math.floor(low)), top + 1):
        upper = _power_law_cdf(min(k + 1, high), low, high, tau)
        mean += k * (upper - previous)
        previous = upper
    return mean


def _continuous_mean(low, high, tau):
    if high - low < 1e-9 * high:
        return low
    if tau == 1:
        return (high - low) / math.log(high / low)
    if tau == 2:
        return math.log(high / low) / (1 / low - 1 / high)
    return ((1 - tau) / (2 - tau) * (high ** (2 - tau) - low ** (2 - tau))
            / (high ** (1 - tau) - low ** (1 - tau)))


def smallest_value_for_mean(mean, top, tau, floored):
    """The lower end `low` of the power law on [low, top] (on [low, top + 1) rounded down
    when `floored`) whose mean is `mean`, by bisection; ValueError when no low >= 1 gives
    it."""
    def mean_of(low):
        return _floored_mean(low, top, tau) if floored else _continuous_mean(low, top, tau)

    low, high = 1.0, float(top)
    if not mean_of(low) <= mean <= mean_of(high):
        raise ValueError(f"no degree distribution of exponent {tau:g} up to {top} has "
                         f"average {mean:g} (it lies between {mean_of(low):.3g} and "
                         f"{mean_of(high):.3g})")
    for _ in range(100):
        middle = (low + high) / 2
        if mean_of(middle) < mean:
            low = middle
        else:
            high = middle
    return (low + high) / 2


def community_sizes(rng, n, tau, smallest, largest):
    """Sizes drawn from the power law of exponent `tau` on smallest .. largest until they
    hold n nodes; the last is cut to fit, or, when that would leave it below `smallest`,
    dropped and its remainder spread one node at a time over communities drawn at random
    that are still below `largest`."""
    import numpy as np

    sizes = []
    total = 0
    while total < n:
        batch = np.floor(_power_law_draw(rng, 256, smallest, largest + 1, tau)).astype(np.int64)
        for size in batch.tolist():
            sizes.append(size)
            total += size
            if total >= n:
                break
    excess = total - n
    if sizes[-1] - excess >= smallest:
        sizes[-1] -= excess
    else:
        remainder = sizes.pop() - excess
        while remainder:
            growable = [c for c, size in enumerate(sizes) if size < largest]
            if not growable:
                raise ValueError(f"{n} nodes do not fit communities of at most {largest}")
            sizes[growable[int(rng.integers(len(growable)))]] += 1
            remainder -= 1
    return np.array(sizes, dtype=np.int64)


class _FreePlaces:
    """A Fenwick tree of the free places of communities (in order of decreasing size), to
    draw a community among the first k in proportion to its free places in O(log C)."""

    def __init__(self, free):
        self.size = len(free)
        self.tree = [0] * (self.size + 1)
        for index, value in enumerate(free):
            self.add(index, value)

    def add(self, index, value):
        index += 1
        while index <= self.size:
            self.tree[index] += value
            index += index & -index

    def prefix(self, count):
        """Free places of the first `count` communities."""
        total = 0
        while count > 0:
            total += self.tree[count]
            count -= count & -count
        return total

    def find(self, target):
        """The community holding free place number `target` (0-based) in order."""
        index = 0
        step = 1 << self.size.bit_length()
        while step:
            following = index + step
            if following <= self.size and self.tree[following] <= target:
                index = following
                target -= self.tree[following]
            step >>= 1
        return index


def _place_nodes(rng, inside, sizes):
    """Each node's community: nodes in order of decreasing internal degree, each drawn in
    proportion to the free places among the communities of more than `inside` nodes; when
    those are full, the largest community with a free place, the node's internal degree cut
    to fit. Returns (community per node, internal degree per node after the cuts, cuts)."""
    import numpy as np

    order_of_size = np.argsort(-sizes, kind="stable")
    sorted_sizes = sizes[order_of_size].tolist()
    free = _FreePlaces(sorted_sizes)
    ascending = sorted_sizes[::-1]
    count = len(sorted_sizes)
    community = np.empty(len(inside), dtype=np.int64)
    inside = inside.copy()
    cut = 0
    jitter = rng.random(len(inside))
    for node in np.lexsort((jitter, -inside)).tolist():
        need = int(inside[node])
        # Communities of more than `need` nodes are the first `eligible` in size order.
        eligible = count - bisect.bisect_right(ascending, need)
        places = free.prefix(eligible)
        if places:
            chosen = free.find(int(rng.integers(places)))
        else:
            chosen = free.find(0)
            inside[node] = sorted_sizes[chosen] - 1
            cut += 1
        free.add(chosen, -1)
        community[node] = order_of_size[chosen]
    return community, inside, cut


def _new_links(u, v, n, taken):
    """Which pairs (u[i], v[i]) make new links: no self-loop, no key (min * n + max) in the
    sorted array `taken`, no repeat of an earlier pair of the same batch."""
    import numpy as np

    low, high = np.minimum(u, v), np.maximum(u, v)
    keys = low * n + high
    ok = (low != high) & ~np.isin(keys, taken)
    first = np.zeros(len(keys), dtype=bool)
    first[np.unique(keys, return_index=True)[1]] = True
    return ok & first


def _links_to_break(rng, rejected, group, link_u, same_group):
    """Indexes of accepted links (ends `link_u`, ...) to break up beside the rejected pairs
    (first ends `rejected`): one drawn in each rejected pair's group with `same_group`,
    otherwise as many drawn among all links; a link drawn twice is broken once."""
    import numpy as np

    if not same_group:
        return rng.choice(len(link_u), size=min(len(rejected), len(link_u)), replace=False)
    order = np.argsort(group[link_u], kind="stable")
    groups = group[link_u][order]
    wanted = group[rejected]
    first = np.searchsorted(groups, wanted, side="left")
    span = np.searchsorted(groups, wanted, side="right") - first
    has = span > 0
    pick = first[has] + np.floor(rng.random(int(has.sum())) * span[has]).astype(np.int64)
    return np.unique(order[pick])


def _pair_stubs(rng, stubs, group, n, fixed, same_group):
    """Random links between the stubs (the node of each stub). With `same_group` stubs pair
    only within their group (each group holding an even number of stubs), otherwise only
    across groups; no self-loop, no repeated link, none of the keys in the sorted array
    `fixed`. The ends of rejected pairs go back into the pool together with those of as
    many accepted links, drawn at random (from the same groups with `same_group`), so that
    a pool left with one node's stubs can still be mixed; after PAIRING_ROUNDS rounds what
    is left is dropped. Returns (link keys min * n + max, stubs left unpaired)."""
    import numpy as np

    link_u = np.empty(0, dtype=np.int64)
    link_v = np.empty(0, dtype=np.int64)
    pool = stubs
    for round_number in range(PAIRING_ROUNDS):
        if len(pool) < 2:
            break
        if round_number and len(link_u):
            broken = _links_to_break(rng, pool[: len(pool) // 2], group, link_u, same_group)
            pool = np.concatenate([pool, link_u[broken], link_v[broken]])
            keep = np.ones(len(link_u), dtype=bool)
            keep[broken] = False
            link_u, link_v = link_u[keep], link_v[keep]
        noise = rng.random(len(pool))
        order = np.lexsort((noise, group[pool])) if same_group else np.argsort(noise)
        u, v = pool[order[0::2]], pool[order[1::2]]
        taken = np.union1d(fixed, np.minimum(link_u, link_v) * n + np.maximum(link_u, link_v))
        ok = _new_links(u, v, n, taken)
        if not same_group:
            ok &= group[u] != group[v]
        link_u, link_v = np.concatenate([link_u, u[ok]]), np.concatenate([link_v, v[ok]])
        pool = np.concatenate([u[~ok], v[~ok]])
    return np.minimum(link_u, link_v) * n + np.maximum(link_u, link_v), len(pool)


def _link_isolated(rng, graph, community, weights=None):
    """Gives every node without links one link to a member of its community, drawn at random
    (in proportion to `weights` when given). Returns how many links were added."""
    import numpy as np

    isolated = [node for node in graph.nodes if graph.degree(node) == 0]
    if not isolated:
        return 0
    members = {}
    for node, label in enumerate(community.tolist()):
        members.setdefault(label, []).append(node)
    for node in isolated:
        others = [m for m in members[int(community[node])] if m != node]
        if weights is None:
            partner = others[int(rng.integers(len(others)))]
        else:
            share = np.asarray([weights[m] for m in others], dtype=float)
            partner = others[int(rng.choice(len(others), p=share / share.sum()))]
        graph.add_edge(node, partner)
    return len(isolated)


def _graph_of(n, keys):
    import networkx as nx

    graph = nx.Graph()
    graph.add_nodes_from(range(n))
    graph.add_edges_from(zip((keys // n).tolist(), (keys % n).tolist()))
    return graph


def _numbered_by_first_node(community):
    """Communities numbered 1, 2, ... in order of their first node."""
    numbers = {}
    return [numbers.setdefault(label, len(numbers) + 1) for label in community.tolist()]


def lfr_configuration(n, tau1, tau2, mu, average_degree, max_degree, min_community,
                      max_community, seed):
    """The LFR-like graph described above: (networkx graph on 0..n-1, community numbers 1..
    per node). ValueError for parameters no draw can meet."""
    import numpy as np

    rng = np.random.default_rng(seed)
    low = smallest_value_for_mean(average_degree, max_degree, tau1, floored=True)
    degrees = np.floor(_power_law_draw(rng, n, low, max_degree + 1, tau1)).astype(np.int64)
    sizes = community_sizes(rng, n, tau2, min_community, max_community)
    # Rounded at random, so that low degrees keep the asked share of outside links on average.
    inside = np.floor((1 - mu) * degrees + rng.random(n)).astype(np.int64)
    community, inside, cut = _place_nodes(rng, inside, sizes)
    # An odd internal stub count cannot be paired: one member's link goes outside instead.
    odd = np.bincount(community, weights=inside, minlength=len(sizes)).astype(np.int64) % 2
    for label in np.flatnonzero(odd).tolist():
        members = np.flatnonzero((community == label) & (inside > 0))
        inside[members[int(rng.integers(len(members)))]] -= 1
    outside = degrees - inside
    if outside.sum() % 2:
        outside[int(rng.integers(n))] += 1
    empty = np.empty(0, dtype=np.int64)
    internal, left_inside = _pair_stubs(rng, np.repeat(np.arange(n), inside), community, n,
                                        empty, same_group=True)
    external, left_outside = _pair_stubs(rng, np.repeat(np.arange(n), outside), community, n,
                                         np.sort(internal), same_group=False)
    graph = _graph_of(n, np.concatenate([internal, external]))
    graph.graph.update(unpaired_stubs=left_inside + left_outside, cut_internal_degrees=cut,
                       linked_isolated=_link_isolated(rng, graph, community))
    return graph, _numbered_by_first_node(community)


def degree_corrected_block_model(n, tau1, tau2, mu, average_degree, max_degree,
                                 min_community, max_community, seed):
    """The degree-corrected block model described above: (networkx graph on 0..n-1,
    community numbers 1.. per node). Collapsing repeated links loses up to a tenth of the
    degree on small graphs, so the mean propensity is corrected BLOCK_MODEL_CORRECTIONS
    times by the ratio of the asked to the realised average degree, each graph drawn again
    from `seed`; the last is returned."""
    mean = average_degree
    for correction in range(BLOCK_MODEL_CORRECTIONS + 1):
        graph, membership = _block_model(n, tau1, tau2, mu, mean, max_degree, min_community,
                                         max_community, seed)
        realised = 2 * graph.number_of_edges() / n
        mean = min(mean * average_degree / realised, (mean + max_degree) / 2)
    return graph, membership


def _block_model(n, tau1, tau2, mu, mean, max_degree, min_community, max_community, seed):
    import numpy as np

    rng = np.random.default_rng(seed)
    low = smallest_value_for_mean(mean, max_degree, tau1, floored=False)
    propensity = _power_law_draw(rng, n, low, max_degree, tau1)
    sizes = community_sizes(rng, n, tau2, min_community, max_community)
    community = np.repeat(np.arange(len(sizes)), sizes)[rng.permutation(n)]
    by_community = np.argsort(community, kind="stable")
    cumulative = np.cumsum(propensity[by_community])
    ends = np.cumsum(sizes)
    starts = ends - sizes
    volume_before = np.concatenate([[0.0], cumulative])[starts]
    volume = cumulative[ends - 1] - volume_before

    def draw_ends(offset, span):
        at = np.searchsorted(cumulative, offset + rng.random(len(span)) * span, side="right")
        return by_community[np.minimum(at, n - 1)]

    counts = rng.poisson((1 - mu) * volume / 2)
    owner = np.repeat(np.arange(len(sizes)), counts)
    u = draw_ends(volume_before[owner], volume[owner])
    v = draw_ends(volume_before[owner], volume[owner])
    total = cumulative[-1]
    # One community leaves no pair of ends in two communities: every link is inside.
    outside = int(rng.poisson(mu * total / 2)) if len(sizes) > 1 else 0
    a = np.empty(0, dtype=np.int64)
    b = np.empty(0, dtype=np.int64)
    while outside:
        x = draw_ends(np.zeros(outside), np.full(outside, total))
        y = draw_ends(np.zeros(outside), np.full(outside, total))
        across = community[x] != community[y]
        a, b = np.concatenate([a, x[across]]), np.concatenate([b, y[across]])
        outside = int((~across).sum())
    ends_u, ends_v = np.concatenate([u, a]), np.concatenate([v, b])
    low_end, high_end = np.minimum(ends_u, ends_v), np.maximum(ends_u, ends_v)
    keys = (low_end * n + high_end)[low_end != high_end]
    unique = np.unique(keys)
    graph = _graph_of(n, unique)
    graph.graph.update(collapsed_links=len(ends_u) - len(unique),
                       linked_isolated=_link_isolated(rng, graph, community, propensity))
    return graph, _numbered_by_first_node(community)
