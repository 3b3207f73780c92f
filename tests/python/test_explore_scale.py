"""The explorer's page anywhere: written by a Python without networkx, igraph or numpy (the
browser then lays the network out by force), at a million nodes (no array spread into a
call), with a member's membership to download, narrow profile steps to click, and results
documents of earlier releases. Checked in headless Chromium."""

import json
import math
import os
import pathlib
import shutil
import subprocess
import sys
import time

import pytest

from conftest import ROOT, python_without
from test_explore import (KARATE, assert_quiet, browser, canonical, click_member,  # noqa: F401
                          karate_runs, node_colours, open_page, page_data, reference_nmi,
                          write_page)

sys.path.insert(0, str(ROOT / "python"))
import commpare  # noqa: E402
from commpare import pages  # noqa: E402

DOCUMENTS = pathlib.Path(__file__).parent / "documents"


def node_positions(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#network-plot [data-node]')]"
        ".map(c => [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))])")


def test_a_page_written_without_layout_libraries_lays_the_network_out_by_force(
        browser, karate_runs, tmp_path):  # noqa: F811
    listed, _ = karate_runs
    for name in ("network.txt", "reference.txt", listed.name):
        shutil.copy(listed.parent / name, tmp_path / name)
    done = subprocess.run([str(python_without(tmp_path)), "-m", "commpare", "explore",
                           str(tmp_path / listed.name)], capture_output=True, text=True,
                          timeout=300, env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    assert done.returncode == 0, done.stderr
    page = (tmp_path / listed.name).with_suffix(".html")
    data = page_data(page)
    assert data["network"]["drawn"] and data["network"]["layout"] is None
    open_page(browser, page)
    assert_quiet(browser)
    positions = node_positions(browser)
    assert len(positions) == 34 and all(20 <= c <= 980 for p in positions for c in p)
    # a force layout, not a circle: the nodes lie at many distances from their centre, and
    # linked nodes lie closer together than nodes in general
    cx = sum(x for x, _ in positions) / 34
    cy = sum(y for _, y in positions) / 34
    radii = [math.hypot(x - cx, y - cy) for x, y in positions]
    mean = sum(radii) / 34
    assert math.sqrt(sum((r - mean) ** 2 for r in radii) / 34) > 0.2 * mean
    edges = data["network"]["edges"]
    linked = [math.dist(positions[edges[e]], positions[edges[e + 1]])
              for e in range(0, len(edges), 2)]
    every = [math.dist(p, q) for i, p in enumerate(positions) for q in positions[i + 1:]]
    assert sum(linked) / len(linked) < 0.6 * sum(every) / len(every)
    # the same page draws the same picture
    open_page(browser, page)
    assert node_positions(browser) == positions
    # and colours each member's communities, as with a layout from Python
    document = json.loads(listed.read_text())
    index = max(range(len(document["archive"])),
                key=lambda i: document["archive"][i]["communities"])
    click_member(browser, index)
    assert canonical(node_colours(browser)) == canonical(document["archive"][index]["membership"])


def test_two_members_of_a_million_nodes_are_drawn_and_compared(
        browser, tmp_path):  # noqa: F811
    n = 1_000_000
    first = [v // 7 for v in range(n)]
    second = [v // 11 for v in range(n)]
    document = {
        "objectives": {"first": {"id": 16, "name": "inter"}, "second": {"id": 17, "name": "intra"}},
        "network": {"nodeCount": n},
        "archive": [{"index": i, "raw": [0.1 * i, 0.9 - 0.1 * i], "rescaled": [i, 1 - i],
                     "Q": 0.5, "communities": max(m) + 1, "membership": m}
                    for i, m in enumerate((first, second))]}
    # a ring through every node
    edges = [(v, v + 1) for v in range(n - 1)] + [(0, n - 1)]
    page = tmp_path / "million.html"
    page.write_text(pages.front_page(document, edges=edges))
    open_page(browser, page)
    assert_quiet(browser)
    assert "Partition of member 0" in browser.find_element("id", "partition-title").text
    # the member's largest communities as nodes, then the comparison of the two
    assert len(browser.find_elements("css selector", "#community-graph [data-community]")) == 300
    click_member(browser, 1, modifier="shift")
    shown = browser.find_element("id", "compare-nmi")
    assert shown.text.startswith("NMI between member 0 and member 1: ")
    assert float(shown.get_attribute("title")) == pytest.approx(reference_nmi(first, second),
                                                                abs=1e-12)
    cells = browser.execute_script(
        "return [...document.querySelectorAll('#overlap-table tbody td')]"
        ".map(td => td.textContent)")
    assert sum(int(c) for c in cells if c) == n
    assert_quiet(browser)
    # no array the size of the network or its communities is spread into a call
    script = (ROOT / "python" / "commpare" / "explorer" / "explorer.js").read_text()
    assert "Math.max(..." not in script and "Math.min(..." not in script


def downloads_to(driver, folder):
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow",
                                                        "downloadPath": str(folder)})


def wait_for_file(folder, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done = [p for p in pathlib.Path(folder).iterdir() if not p.name.endswith(".crdownload")]
        if done:
            return done
        time.sleep(0.1)
    raise AssertionError(f"nothing downloaded into {folder}")


def test_a_members_communities_download_as_node_and_community(
        browser, karate_runs, tmp_path):  # noqa: F811
    listed, _ = karate_runs
    document = json.loads(listed.read_text())
    open_page(browser, listed.with_suffix(".html"))
    index = max(range(len(document["archive"])),
                key=lambda i: document["archive"][i]["communities"])
    click_member(browser, index)
    link = browser.find_element("id", "download-membership")
    assert link.text == f"Download member {index}'s communities (node, community)"
    folder = tmp_path / "downloads"
    folder.mkdir()
    downloads_to(browser, folder)
    link.click()
    [saved] = wait_for_file(folder)
    assert saved.name == f"network.txt_16_17_member{index}_communities.tsv"
    # the command line's nodes are 1 .. n
    membership = document["archive"][index]["membership"]
    assert saved.read_text() == "node\tcommunity\n" + "".join(
        f"{v + 1}\t{c}\n" for v, c in enumerate(membership))
    assert_quiet(browser)


def profile_document():
    """Four members on the profile; member 2's range of gamma is a ten-millionth wide, and
    member 0 is the one stable member."""
    memberships = [[v % k for v in range(12)] for k in (1, 2, 3, 4)]
    archive = [{"index": i, "raw": [0.1 * i, 1 - 0.1 * i], "rescaled": [i / 3, 1 - i / 3],
                "Q": 0.1 * i, "communities": len(set(m)), "membership": m}
               for i, m in enumerate(memberships)]
    profile = [{"member": 0, "gammaLow": 0, "gammaHigh": 0.5, "communities": 1, "Q": 0.0,
                "gammaHat": 0.2, "stable": True},
               {"member": 1, "gammaLow": 0.5, "gammaHigh": 1.0, "communities": 2, "Q": 0.1,
                "gammaHat": 3.0, "stable": False},
               {"member": 2, "gammaLow": 1.0, "gammaHigh": 1.0000001, "communities": 3,
                "Q": 0.2, "gammaHat": None, "stable": False},
               {"member": 3, "gammaLow": 1.0000001, "gammaHigh": None, "communities": 4,
                "Q": 0.3, "gammaHat": None, "stable": False}]
    return {"objectives": {"first": {"id": 16, "name": "inter"},
                           "second": {"id": 17, "name": "intra"}},
            "network": {"nodeCount": 12}, "archive": archive, "profile": profile}


def test_a_narrow_profile_step_is_clickable_and_members_are_named(
        browser, tmp_path):  # noqa: F811
    from selenium.webdriver.common.action_chains import ActionChains

    page = tmp_path / "profile.html"
    page.write_text(pages.front_page(profile_document(), edges=[(v, v + 1) for v in range(11)]))
    open_page(browser, page)
    assert_quiet(browser)
    note = browser.find_element("css selector", "#profile-view .note").text
    assert "Stable: member 0." in note
    # a click 4 pixels beside the narrow step's middle still draws its member
    picture = browser.find_element("id", "profile-plot")
    line = browser.find_element("css selector", '[data-profile-member="2"] line')
    x = (float(line.get_attribute("x1")) + float(line.get_attribute("x2"))) / 2
    y = float(line.get_attribute("y1"))
    size = picture.size
    ActionChains(browser).move_to_element_with_offset(
        picture, int(x + 4 - size["width"] / 2), int(y - size["height"] / 2)).click().perform()
    assert browser.find_element("id", "partition-title").text == "Partition of member 2"
    # each step is named below the plot, and a name draws its member too
    names = [a.text for a in browser.find_elements("css selector", "[data-profile-link]")]
    assert names == ["member 0 (1 communities, stable)", "member 1 (2 communities)",
                     "member 2 (3 communities)", "member 3 (4 communities)"]
    browser.find_element("css selector", '[data-profile-link="3"]').click()
    assert browser.find_element("id", "partition-title").text == "Partition of member 3"
    assert len(set(node_colours(browser))) == 4
    assert_quiet(browser)


@pytest.mark.parametrize("name", ["1207ddc_listed.json", "1207ddc_reported.json"])
def test_documents_of_an_earlier_release_load_and_draw(
        browser, tmp_path, name):  # noqa: F811
    path = tmp_path / "karate.txt_16_17_result.json"
    shutil.copy(DOCUMENTS / name, path)
    shutil.copy(KARATE / "karate.txt", tmp_path / "karate.txt")
    document = json.loads(path.read_text())
    result = commpare.load(path)
    assert len(result.archive) == len(document["archive"])
    with_membership = [i for i, entry in enumerate(document["archive"]) if "membership" in entry]
    assert with_membership
    for i in with_membership:
        assert [result.archive[i].membership[v + 1] for v in range(34)] == \
            document["archive"][i]["membership"]
    assert result.profile == [] and result.stop is None
    write_page(path)
    open_page(browser, path.with_suffix(".html"))
    assert_quiet(browser)
    drawn = document["reported"]["index"] if document.get("reported") else with_membership[0]
    assert canonical(node_colours(browser)) == canonical(
        document["archive"][drawn]["membership"])
