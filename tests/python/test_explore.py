"""explore: the HTML pages of a run and of a sweep, checked in headless Chromium.

The browser tests also take the pictures of the docs (explorer_*.png), so that they always
show the current page. They go to $COMMPARE_SCREENSHOTS when set (`make screenshots` sets
it to docs/), else to a temporary folder, so that a test run leaves the tree untouched.
"""

import copy
import html.parser
import json
import math
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import pytest

from conftest import ROOT, commpare_binary

sys.path.insert(0, str(ROOT / "python"))
from commpare import pages  # noqa: E402
from commpare.front import front_flags  # noqa: E402
from commpare.tools import explore  # noqa: E402

KARATE = ROOT / "examples" / "karate"
DOCS = pathlib.Path(os.environ.get("COMMPARE_SCREENSHOTS")
                    or tempfile.mkdtemp(prefix="commpare-screenshots-"))
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


# ---------------------------------------------------------------------------------------------
# Inputs: runs of the binary, and a small sweep laid out as the workflow lays it out


def commpare_run(binary, folder, network, selection, pair=(16, 17), measure=0, seed=2026,
                 population=100, generations=50, truth=KARATE / "community.txt"):
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(network, folder / "network.txt")
    shutil.copy(KARATE / "reference.txt", folder / "reference.txt")
    if truth is not None:
        shutil.copy(truth, folder / "community.txt")
    done = subprocess.run(
        [str(binary), "--quiet", "--threads", "1", "1", "100", str(population), str(generations),
         "0.8", "0.2", "network.txt", "reference.txt", str(measure), str(selection), "1",
         str(pair[0]), str(pair[1])],
        cwd=folder, capture_output=True, text=True, timeout=300,
        env=dict(os.environ, COMMPARE_SEED=str(seed)))
    assert done.returncode == 0, done.stderr
    return folder / f"network.txt_{pair[0]}_{pair[1]}_result.json"


def write_page(*argv):
    code = explore.main([str(a) for a in argv])
    assert code == 0


@pytest.fixture(scope="module")
def karate_runs(tmp_path_factory):
    """Karate runs listing the whole archive (selection 0) and reporting one member (2)."""
    binary = commpare_binary()
    base = tmp_path_factory.mktemp("karate")
    listed = commpare_run(binary, base / "listed", KARATE / "karate.txt", 0)
    reported = commpare_run(binary, base / "reported", KARATE / "karate.txt", 2)
    # the command line as a user runs it, and the same tool in this process
    done = subprocess.run(["/usr/bin/python3", "-m", "commpare", "explore", str(listed)],
                          capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"wrote {listed.with_suffix('.html')}\n"
    write_page(reported)
    return listed, reported


@pytest.fixture(scope="module")
def sweep_folder(tmp_path_factory):
    """Two networks x three pairs x two repetitions, run and gathered as the workflow does."""
    binary = commpare_binary()
    results = tmp_path_factory.mktemp("sweep") / "results"
    gn = results / "networks" / "gn-zout4"
    subprocess.run([sys.executable, "-m", "commpare", "benchmark", "gn",
                    "--zout", "4", "--seed", "1", "--out", str(gn)], check=True,
                   capture_output=True, timeout=300,
                   env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    networks = {"karate": (KARATE / "karate.txt", KARATE / "community.txt", 0),
                "gn-zout4": (gn / "network.txt", None, 4)}
    pairs = [(1, 8), (8, 9), (16, 17)]
    for net, (network, truth, measure) in networks.items():
        for first, second in pairs:
            for rep in (1, 2):
                commpare_run(binary, results / "runs" / net / f"{first}_{second}" / f"rep{rep}",
                             network, 2, (first, second), measure, seed=100 * first + rep,
                             population=20, generations=10, truth=truth)
    done = subprocess.run(
        [sys.executable, str(ROOT / "workflow" / "scripts" / "aggregate.py"), "--results",
         str(results), "--networks", *networks, "--pairs", *(f"{a}_{b}" for a, b in pairs),
         "--repetitions", "2", "--runs-csv", str(results / "runs.csv"), "--pairs-csv",
         str(results / "pairs.csv")], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    write_page(results, "--run-pages")
    return results


# ---------------------------------------------------------------------------------------------
# What the page holds


class References(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []
        self.tags = []

    def handle_starttag(self, tag, attributes):
        self.tags.append(tag)
        self.links += [(tag, name, value) for name, value in attributes
                       if name in ("src", "href") and value]


def page_data(path):
    text = pathlib.Path(path).read_text()
    start = text.index('<script type="application/json" id="explorer-data">')
    start = text.index(">", start) + 1
    return json.loads(text[start:text.index("</script>", start)])


def page_document(data):
    """The results document a page holds: its figures, with its packed memberships put back."""
    document = copy.deepcopy(data["document"])
    packed = data["memberships"]
    lists = [pages.unpack(text, packed["width"]) for text in packed["packed"]]
    for key, k in packed["of"].items():
        target = document["reported"] if key == "reported" else document["archive"][int(key)]
        target["membership"] = lists[k]
    return document


def assert_self_contained(path):
    parser = References()
    parser.feed(pathlib.Path(path).read_text())
    outside = [link for link in parser.links
               if link[2].lower().startswith(("http:", "https:", "//"))]
    assert outside == []
    assert not {"link", "img", "iframe"} & set(parser.tags)


def canonical(membership):
    numbers = {}
    return [numbers.setdefault(c, len(numbers)) for c in membership]


def reference_nmi(a, b):
    """2 I / (H_A + H_B), as commpare computes the NMI against a ground truth."""
    n = len(a)
    sa, sb, both = {}, {}, {}
    for x, y in zip(a, b):
        sa[x] = sa.get(x, 0) + 1
        sb[y] = sb.get(y, 0) + 1
        both[(x, y)] = both.get((x, y), 0) + 1
    ha = -sum(s / n * math.log(s / n) for s in sa.values())
    hb = -sum(s / n * math.log(s / n) for s in sb.values())
    mutual = sum(c / n * math.log(c * n / (sa[x] * sb[y])) for (x, y), c in both.items())
    return 2 * mutual / (ha + hb)


def test_front_page_holds_every_figure_of_the_json_and_no_outside_reference(karate_runs):
    for path in karate_runs:
        page = path.with_suffix(".html")
        assert_self_contained(page)
        data = page_data(page)
        assert page_document(data) == json.loads(path.read_text())
        assert len(data["network"]["layout"]) == 2 * 34
        assert len(data["network"]["edges"]) == 2 * 78
        assert all(0 <= x <= 1000 for x in data["network"]["layout"])
        # the same results give the same page, byte for byte (the layout's seed is fixed)
        again = page.with_name("again.html")
        write_page(path, "--out", again)
        assert again.read_bytes() == page.read_bytes()


@pytest.mark.parametrize("raws, memberships, dominated, duplicate_of", [
    ([[1, 2], [2, 1], [3, 3]], None, [False, False, True], [None, None, None]),
    # equal in one value, better in the other: dominated; the same values and no
    # membership: a duplicate, which carries its original's flag
    ([[1, 2], [1, 3], [1, 2]], None, [False, True, False], [None, None, 0]),
    # same values, different partitions: the later one is dominated; a relabelled partition
    # is a duplicate
    ([[1, 1], [1, 1], [1, 1]], [[0, 0, 1], [0, 1, 1], [1, 1, 0]], [False, True, False],
     [None, None, 0]),
    # a member without values is neither dominated nor a duplicate, and dominates nothing
    ([[None, 1], [2, 2], [2, 2]], None, [False, False, False], [None, None, 1]),
])
def test_dominated_and_duplicate_members_from_raw_values(raws, memberships, dominated,
                                                         duplicate_of):
    archive = [{"raw": raw} for raw in raws]
    for entry, membership in zip(archive, memberships or []):
        entry["membership"] = membership
    assert front_flags(archive) == (dominated, duplicate_of)


def reference_link_matrix(membership, edges, top=20):
    """The `top` largest communities (largest first, ties by index) and the links between
    each two of them, each link counted once (inside a community: on the diagonal)."""
    sizes = {}
    for c in membership:
        sizes[c] = sizes.get(c, 0) + 1
    order = sorted(sizes, key=lambda c: (-sizes[c], c))[:top]
    rank = {c: r for r, c in enumerate(order)}
    matrix = [[0] * len(order) for _ in order]
    for u, v in edges:
        a, b = rank.get(membership[u]), rank.get(membership[v])
        if a is not None and b is not None:
            matrix[a][b] += 1
            if a != b:
                matrix[b][a] += 1
    return order, matrix


def test_link_matrix_reference_counts_each_link_once_between_the_largest_communities():
    membership = [0, 0, 0, 1, 1, 2]
    edges = [(0, 1), (1, 2), (2, 3), (3, 4), (4, 5), (0, 5)]
    assert reference_link_matrix(membership, edges, top=2) == ([0, 1], [[2, 1], [1, 1]])
    assert reference_link_matrix(membership, edges) == ([0, 1, 2], [[2, 1, 1], [1, 1, 1],
                                                                     [1, 1, 0]])


@pytest.mark.parametrize("argv, message", [
    (["NOTJSON"], "not valid JSON"),
    (["EMPTYDIR"], "runs.csv: not found"),
    (["MISSING.json"], "cannot read"),
    (["EMPTYDIR", "--network", "x"], "--network and --reference belong to a run's JSON"),
])
def test_bad_inputs_are_one_line_and_write_no_page(tmp_path, capsys, argv, message):
    (tmp_path / "bad.json").write_text("{ not json")
    (tmp_path / "empty").mkdir()
    places = {"NOTJSON": tmp_path / "bad.json", "EMPTYDIR": tmp_path / "empty",
              "MISSING.json": tmp_path / "missing.json"}
    code = explore.main([str(places.get(a, a)) for a in argv] + ["--out",
                                                                str(tmp_path / "p.html")])
    err = capsys.readouterr().err
    assert code == 1 and message in err and len(err.strip().splitlines()) == 1
    assert not (tmp_path / "p.html").exists()


def python_package():
    """networkx and commpare with its compiled module; skips the test without them."""
    nx = pytest.importorskip("networkx")
    commpare = pytest.importorskip("commpare")
    try:
        commpare.objectives()
    except ImportError:
        pytest.skip("the compiled module is not built")
    return nx, commpare


def test_python_result_page_has_every_membership_in_the_callers_node_ids(tmp_path):
    nx, commpare = python_package()
    graph = nx.relabel_nodes(nx.karate_club_graph(), {v: f"n{v}" for v in range(34)})
    result = commpare.run(graph, seed=3, generations=10, population=30,
                          reference=KARATE / "reference.txt", ground_truth="club",
                          selection="max-distance")
    result.explore(tmp_path / "page.html")
    assert_self_contained(tmp_path / "page.html")
    data = page_data(tmp_path / "page.html")
    assert data["network"]["labels"] == [f"n{v}" for v in range(34)]
    archive = page_document(data)["archive"]
    assert len(archive) == len(result.archive)
    for entry, member in zip(archive, result.archive):
        assert entry["Q"] == member.Q
        assert [entry["membership"][v] for v in range(34)] == [member.membership[f"n{v}"]
                                                               for v in range(34)]
    assert data["reference"] and data["document"]["reported"]["index"] == result.reported.index


# ---------------------------------------------------------------------------------------------
# In the browser


@pytest.fixture(scope="module")
def browser():
    webdriver = pytest.importorskip("selenium.webdriver", reason="python3-selenium is missing")
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.access(path, os.X_OK):
            pytest.skip(f"{path} is missing (apt-get install chromium chromium-driver)")
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="commpare-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1400,1000",
                     "--hide-scrollbars", f"--user-data-dir={profile}",
                     # No way out: a request to anywhere would fail.
                     "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def open_page(driver, path):
    from selenium.webdriver.support.ui import WebDriverWait

    driver.get_log("browser")  # what earlier pages logged
    driver.set_window_size(1400, 1000)
    driver.get(pathlib.Path(path).resolve().as_uri())
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("return document.body.dataset.ready === '1'"))


def assert_quiet(driver):
    """No console error and no request of any kind besides the page itself."""
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    assert errors == []
    assert driver.execute_script("return performance.getEntriesByType('resource').length") == 0


def assert_six_digits(text, exact):
    """A figure shown to read: the exact value rounded to six significant digits."""
    assert float(text) == float(f"{exact:.6g}")
    assert len(text.lstrip("-").replace(".", "").split("e")[0].lstrip("0")) <= 6


def hover(driver, element):
    from selenium.webdriver.common.action_chains import ActionChains

    ActionChains(driver).move_to_element(element).perform()
    return driver.find_element("id", "tooltip").text


def member_point(driver, index):
    """A member's point, brought to the top: members may share a place on the plot."""
    point = driver.find_element("css selector", f'[data-member="{index}"]')
    driver.execute_script("arguments[0].parentNode.appendChild(arguments[0])", point)
    return point


def click_member(driver, index, modifier=None):
    """Clicks a member's point; with modifier ("shift", "control"...) held."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    point = member_point(driver, index)
    chain = ActionChains(driver)
    if modifier:
        key = getattr(Keys, modifier.upper())
        chain.key_down(key).click(point).key_up(key)
    else:
        chain.click(point)
    chain.perform()


def node_colours(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#network-plot [data-node]')]"
        ".map(c => c.getAttribute('fill'))")


def screenshot(driver, name, element=None, height=None):
    """A picture of the docs: one element, or the top of the page in a window `height` tall."""
    DOCS.mkdir(exist_ok=True)
    if element is not None:
        # whole: an element partly below the window would be cut at the window's edge
        driver.execute_script("arguments[0].scrollIntoView()", element)
        element.screenshot(str(DOCS / name))
        return
    driver.set_window_size(1400, height)
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(str(DOCS / name))


def test_front_partition_and_comparison_work_in_chromium(browser, karate_runs):
    listed, _ = karate_runs
    document = json.loads(listed.read_text())
    archive = document["archive"]
    open_page(browser, listed.with_suffix(".html"))
    assert_quiet(browser)
    assert len(browser.find_elements("css selector", "[data-member]")) == len(archive)
    # each member's largest community sizes, counted in the browser from its membership
    shown_sizes = browser.execute_script(
        "return [...document.querySelectorAll('#member-table tbody tr')]"
        ".map(r => r.cells[r.cells.length - 1].textContent)")
    for entry, text in zip(archive, shown_sizes):
        sizes = sorted((entry["membership"].count(c) for c in set(entry["membership"])),
                       reverse=True)
        assert text == ", ".join(map(str, sizes[:5]))

    # hovering a point shows its figures, Q among them, as the JSON gives them
    for index in (0, len(archive) // 2, len(archive) - 1):
        text = hover(browser, member_point(browser, index))
        assert text.startswith(f"member {index}")
        [q_line] = [line for line in text.splitlines() if line.startswith("Q: ")]
        assert float(q_line[3:]) == archive[index]["Q"]
        assert f"communities: {archive[index]['communities']}" in text

    # clicking members of different partitions recolours the drawn nodes, by community
    by_partition = {}
    for entry in archive:
        by_partition.setdefault(tuple(canonical(entry["membership"])), entry["index"])
    first, second = sorted(by_partition.values(), key=lambda i: -archive[i]["communities"])[:2]
    click_member(browser, first)
    colours_first = node_colours(browser)
    click_member(browser, second)
    colours_second = node_colours(browser)
    assert colours_first != colours_second
    for colours, index in ((colours_first, first), (colours_second, second)):
        assert canonical(colours) == canonical(archive[index]["membership"])
    assert f"member {second}" in browser.find_element("id", "partition-title").text

    # a second click with a modifier compares: the NMI and the overlap table
    click_member(browser, first, modifier="shift")
    shown = browser.find_element("id", "compare-nmi")
    expected = reference_nmi(archive[second]["membership"], archive[first]["membership"])
    assert shown.text.startswith(f"NMI between member {second} and member {first}: ")
    assert float(shown.get_attribute("title")) == pytest.approx(expected, abs=1e-12)
    assert_six_digits(shown.text.rsplit(" ", 1)[1], float(shown.get_attribute("title")))
    cells = browser.execute_script(
        "return [...document.querySelectorAll('#overlap-table tbody td')]"
        ".map(td => td.textContent)")
    assert sum(int(c) for c in cells if c) == 34
    assert node_colours(browser) == colours_second  # the drawn partition stays
    hover(browser, member_point(browser, first))  # the picture shows a tooltip beside the front
    screenshot(browser, "explorer_front.png", height=1100)
    screenshot(browser, "explorer_compare.png", browser.find_element("id", "compare-view"))

    # the raw values relabel the axes and leave the (rescaled) reference points out
    axis_text = ("return [...document.querySelectorAll('#front-plot .axis text')]"
                 ".map(t => t.textContent)")
    rescaled = browser.execute_script(axis_text)
    assert len(browser.find_elements("css selector", ".reference-point")) == 4
    browser.find_element("id", "values-raw").click()
    raw = browser.execute_script(axis_text)
    assert "16 interEdgeFraction (raw)" in raw and "16 interEdgeFraction (rescaled)" in rescaled
    assert raw != rescaled
    assert browser.find_elements("css selector", ".reference-point") == []
    assert len(browser.find_elements("css selector", "[data-member]")) == len(archive)
    assert_quiet(browser)


def test_reported_member_and_flags_from_the_json_are_marked(browser, karate_runs, tmp_path):
    _, reported = karate_runs
    document = json.loads(reported.read_text())
    chosen = document["reported"]["index"]
    open_page(browser, reported.with_suffix(".html"))
    # the reported member's figures: six digits to read, the exact values in the title
    reported_row = browser.execute_script(
        "const cell = [...document.querySelectorAll('.inputs tr')]"
        ".find(r => r.cells[0].textContent === 'reported member').cells[1];"
        "return [cell.textContent, cell.title]")
    shown, exact = (dict(item.split(" ", 1) for item in text.split(", "))
                    for text in reported_row)
    assert shown.keys() == exact.keys() == document["reported"].keys() - {"membership"}
    for key, value in exact.items():
        assert float(value) == document["reported"][key]
        assert_six_digits(shown[key], document["reported"][key])
    star = member_point(browser, chosen)
    assert star.tag_name == "path" and "(reported)" in hover(browser, star)
    # the reported member's partition is drawn at once; another member has no membership
    assert canonical(node_colours(browser)) == canonical(document["reported"]["membership"])
    other = next(i for i in range(len(document["archive"])) if i != chosen)
    click_member(browser, other)
    assert "holds no membership" in browser.find_element("id", "partition-info").text
    assert set(node_colours(browser)) == {"#ccc"}
    assert_quiet(browser)

    # flags the JSON gives are shown as given, whatever the values say
    for entry in document["archive"]:
        entry["dominated"] = entry["index"] == other
        entry["duplicateOf"] = chosen if entry["index"] == other else None
    flagged = tmp_path / "flagged.json"
    flagged.write_text(json.dumps(document))
    write_page(flagged, "--network", KARATE / "karate.txt")
    open_page(browser, tmp_path / "flagged.html")
    text = hover(browser, member_point(browser, other))
    assert "dominated by another member" in text and f"duplicate of member {chosen}" in text
    fills = browser.execute_script(
        "return Object.fromEntries([...document.querySelectorAll('[data-member]')]"
        ".map(p => [p.getAttribute('data-member'), p.getAttribute('fill')]))")
    # the one member flagged, drawn as a duplicate, the others as members or the reported one
    assert fills.pop(str(other)) == "#bbb"
    assert fills.pop(str(chosen)) == "#d62728"
    assert set(fills.values()) == {"#1f77b4"}
    assert_quiet(browser)


def inputs_row(driver, name):
    return driver.execute_script(
        "return [...document.querySelectorAll('.inputs tr')]"
        f".find(r => r.cells[0].textContent === '{name}').cells[1].textContent")


def marker_stroke(driver, index):
    return driver.execute_script(
        f"return getComputedStyle(document.querySelector('[data-member=\"{index}\"]')).stroke")


def rings(driver):
    """{ring name: (member, radius, transform)} of the rings around the drawn and compared
    members, and the radius and transform of each ringed member's own marker."""
    return driver.execute_script(
        "return Object.fromEntries([...document.querySelectorAll('#front-plot [data-ring]')]"
        ".map(r => { const m = document.querySelector("
        "'[data-member=\"' + r.getAttribute('data-ring-member') + '\"]');"
        " return [r.getAttribute('data-ring'), [Number(r.getAttribute('data-ring-member')),"
        " Number(r.getAttribute('r')), r.getAttribute('transform'),"
        " Number(m.getAttribute('r') || 10), m.getAttribute('transform')]]; }))")


def test_python_run_page_states_the_call_and_the_drawn_network(browser, tmp_path):
    nx, commpare = python_package()
    graph = nx.karate_club_graph()
    result = commpare.run(graph, seed=5, generations=10, population=30, ground_truth="club")
    result.explore(tmp_path / "session.html")
    open_page(browser, tmp_path / "session.html")
    assert_quiet(browser)

    # what commpare.run was asked, in its keywords, not the binary's arguments
    inputs = browser.find_element("css selector", ".inputs").text
    assert "exitType" not in inputs and "networkCount" not in inputs
    assert "results file" not in inputs  # the run was not read from one
    assert inputs_row(browser, "Python run") == (
        "run(graph, objectives=(16, 17), archive_size=100, population=30, generations=10, "
        'crossover=0.8, mutation=0.2, selection="max-modularity", search="guided", seed=5, '
        f'threads={result.threads}, converge=3, ground_truth="club")')
    # the drawn network is the graph of the session, weighted by its "weight" attribute
    assert inputs_row(browser, "network") == (
        "the graph given to commpare.run in this Python session: 34 nodes, 156 adjacency "
        f"entries (each link counted from both ends), weighted (total weight "
        f"{result.parameters['total_weight']:g})")
    assert browser.find_elements("id", "network-plot")

    # the selected member is drawn first: its orange marker stays inside the drawn ring
    chosen = result.selected[0]
    assert marker_stroke(browser, chosen.index) == "rgb(255, 127, 14)"
    ringed = rings(browser)
    member, radius, place, marker_radius, marker_place = ringed.pop("drawn")
    assert ringed == {} and member == chosen.index
    assert radius > marker_radius and place == marker_place
    other = next(m.index for m in result.front if m.index != chosen.index)
    click_member(browser, other, modifier="shift")
    ringed = rings(browser)
    assert ringed["drawn"][0] == chosen.index and ringed["compared"][0] == other
    assert all(r[1] > r[3] and r[2] == r[4] for r in ringed.values())
    assert marker_stroke(browser, chosen.index) == "rgb(255, 127, 14)"

    # figures to read in six digits, exact in the title and the tooltip
    info = browser.find_element("id", "partition-info")
    shown = dict(part.split(" ", 1) for part in info.text.split(", ")[1:])
    assert_six_digits(shown["Q"], chosen.Q)
    assert_six_digits(shown["NMI"], chosen.NMI)
    assert info.get_attribute("title") == f"Q {chosen.Q!r}, NMI {chosen.NMI!r}"
    q_column = browser.execute_script(
        "const head = [...document.querySelectorAll('#member-table th')].map(t => t.textContent);"
        "const q = head.indexOf('Q');"
        "return [...document.querySelectorAll('#member-table tbody tr')]"
        ".map(r => [r.cells[q].textContent, r.cells[q].title])")
    for member, (text, title) in zip(result.archive, q_column):
        assert float(title) == member.Q
        assert_six_digits(text, member.Q)
    browser.execute_script("document.getElementById('tooltip').style.display = 'none'")
    screenshot(browser, "explorer_python.png", height=1000)
    tip = hover(browser, member_point(browser, chosen.index))
    assert f"Q: {chosen.Q!r}" in tip.splitlines()

    # a file commpare.run read is named, with where it came from
    gml = tmp_path / "karate.gml"
    nx.write_gml(graph, gml)
    commpare.run(str(gml), seed=5, generations=2, population=10).explore(tmp_path / "file.html")
    open_page(browser, tmp_path / "file.html")
    assert inputs_row(browser, "network").startswith(
        f"{gml} (the file commpare.run read): 34 nodes")


def test_large_network_gets_its_communities_drawn_as_nodes_sizes_and_link_matrix(browser,
                                                                                  tmp_path):
    binary = commpare_binary()
    # 310 cliques of ten nodes joined in a ring: 3,100 nodes, more than are drawn
    lines = []
    for v in range(3100):
        clique = v // 10
        neighbours = {clique * 10 + k for k in range(10)} - {v}
        if v % 10 == 0:
            neighbours.add((v - 1) % 3100)
        if v % 10 == 9:
            neighbours.add((v + 1) % 3100)
        lines += [f"{v + 1}\t{w + 1}" for w in sorted(neighbours)]
    network = tmp_path / "ring.txt"
    network.write_text("\n".join(lines) + "\n")
    result = commpare_run(binary, tmp_path / "run", network, 0, measure=1, population=4,
                          generations=2, truth=None)
    write_page(result)
    data = page_data(result.with_suffix(".html"))
    assert data["network"]["drawn"] is False and data["network"]["layout"] is None
    open_page(browser, result.with_suffix(".html"))
    assert_quiet(browser)
    assert browser.find_elements("id", "network-plot") == []
    archive = page_document(data)["archive"]
    assert len(browser.find_elements("css selector", "[data-member]")) == len(archive)
    index = max(range(len(archive)), key=lambda i: archive[i]["communities"])
    click_member(browser, index)
    # the member's communities as nodes, and the page says what it draws
    count = archive[index]["communities"]
    drawn = browser.find_elements("css selector", "#community-graph [data-community]")
    assert len(drawn) == min(300, count)
    assert browser.find_element("id", "community-graph-note").text.startswith(
        f"Drawn: the {min(300, count)} " + (f"largest of the {count} " if count > 300 else "")
        + f"communities of member {index} as nodes")
    # the link matrix, counted in the browser, against the definition
    edges = sorted({(min(int(a), int(b)) - 1, max(int(a), int(b)) - 1)
                    for a, b in (line.split("\t") for line in lines)})
    order, links = reference_link_matrix(archive[index]["membership"], edges)
    shown = browser.execute_script(
        "return [...document.querySelectorAll('#link-matrix [data-link]')]"
        ".map(c => [c.getAttribute('data-link'), Number(c.getAttribute('data-count'))])")
    k = len(order)
    assert k == min(20, count)
    assert dict(shown) == {f"{a}_{b}": links[a][b] for a in range(k) for b in range(k)}
    row_names = browser.execute_script(
        "return [...document.querySelectorAll('#link-matrix text[text-anchor=end]')]"
        ".map(t => t.textContent)")
    assert row_names == [f"c{c}" for c in order]
    matrix = {"communities": order, "links": links}
    # the matrix's colour key runs from no link to the most links of a cell, in the cells' colours
    most = max(max(row) for row in matrix["links"])
    key = browser.find_element("id", "link-legend")
    assert int(key.get_attribute("data-most")) == most
    counts = [int(t.text) for t in key.find_elements("css selector", "[data-count]")]
    assert counts[0] == 0 and counts[-1] == most and counts == sorted(set(counts))
    fills = browser.execute_script(
        "const key = document.getElementById('link-legend');"
        "const stripes = [...key.querySelectorAll('rect')]"
        ".filter(r => r.getAttribute('fill') !== 'none');"
        "const cells = [...document.querySelectorAll('#link-matrix [data-link]')];"
        "return [stripes[0].getAttribute('fill'), stripes[stripes.length - 1].getAttribute('fill'),"
        " cells.map(c => [c.getAttribute('data-link'), c.getAttribute('fill')])]")
    cell_fill = dict(fills[2])
    fullest = next(f"{a}_{b}" for a, row in enumerate(matrix["links"])
                   for b, count in enumerate(row) if count == most)
    assert fills[0] == cell_fill[fullest]
    empty = [f"{a}_{b}" for a, row in enumerate(matrix["links"]) for b, count in enumerate(row)
             if count == 0]
    assert all(cell_fill[c] == fills[1] for c in empty)
    heights = browser.execute_script(
        "return [...document.querySelectorAll('#size-histogram [data-bin]')]"
        ".map(bar => bar.getAttribute('height'))")
    assert len(heights) >= 1 and any(float(h) > 0 for h in heights)
    screenshot(browser, "explorer_large.png", browser.find_element("id", "partition-view"))


def test_sweep_heatmap_distributions_and_runs_work_in_chromium(browser, sweep_folder):
    import csv

    page = sweep_folder / "explorer.html"
    assert_self_contained(page)
    with open(sweep_folder / "runs.csv", newline="") as stream:
        runs = list(csv.DictReader(stream))
    open_page(browser, page)
    assert_quiet(browser)
    cells = browser.find_elements("css selector", "[data-cell]")
    assert len(cells) == 13 * 12

    # hover: the mean Pearson of the unordered pair over its runs
    mine = [float(r["pearson"]) for r in runs if {r["first"], r["second"]} == {"8", "9"}]
    text = hover(browser, browser.find_element("css selector", '[data-cell="9_8"]'))
    assert f"over {len(mine)} runs" in text
    assert float(text.split("mean Pearson ")[1].split()[0]) == pytest.approx(
        sum(mine) / len(mine), abs=1e-15)
    assert "not run" in hover(browser, browser.find_element("css selector", '[data-cell="2_3"]'))

    # a click lists the cell's runs, each linked to its own page
    browser.find_element("css selector", '[data-cell="16_17"]').click()
    rows = browser.find_elements("css selector", "#runs-table [data-run]")
    assert len(rows) == sum(1 for r in runs if r["pair"] == "16_17")
    links = [a.get_attribute("href") for a in
             browser.find_elements("css selector", "#runs-table a")]
    assert len(links) == len(rows)
    assert all(pathlib.Path(link[len("file://"):]).is_file() for link in links)

    # one distribution per network, one point per run with an NMI
    for network in ("karate", "gn-zout4"):
        dots = browser.find_elements("css selector", f'svg[data-network="{network}"] [data-run]')
        assert len(dots) == sum(1 for r in runs if r["network"] == network and r["nmi"])
    dot = browser.find_element("css selector", 'svg[data-network="karate"] [data-run]')
    row = runs[int(dot.get_attribute("data-run"))]
    assert f"NMI {row['nmi']}" in hover(browser, dot)
    screenshot(browser, "explorer_sweep.png", height=1150)
    screenshot(browser, "explorer_sweep_nmi.png", browser.find_element("id", "nmi-view"))
    assert_quiet(browser)

    # a run's own page works too
    open_page(browser, pathlib.Path(links[0][len("file://"):]))
    assert_quiet(browser)
    assert browser.find_elements("css selector", "[data-member]")
