"""The explorer's resolution-profile view of (16, 17) runs, checked in headless Chromium: the
steps of community count against gamma, the stable members marked, a click draws a member."""

import json
import os
import shutil
import subprocess
import sys

import pytest

from conftest import ROOT, commpare_binary
from test_explore import (KARATE, browser, karate_runs, node_colours, open_page,  # noqa: F401
                          assert_quiet, screenshot, write_page)

sys.path.insert(0, str(ROOT / "python"))
from commpare import pages  # noqa: E402


def click_step(driver, member):
    from selenium.webdriver.common.action_chains import ActionChains

    step = driver.find_element("css selector", f'[data-profile-member="{member}"] line')
    ActionChains(driver).click(step).perform()


def steps(driver):
    """(member, stable, left x, right x, y) of each drawn step, in drawing order."""
    return driver.execute_script(
        "return [...document.querySelectorAll('#profile-plot [data-profile-member]')].map(g => {"
        " const l = g.querySelector('line');"
        " return [Number(g.getAttribute('data-profile-member')), g.classList.contains('stable'),"
        " Number(l.getAttribute('x1')), Number(l.getAttribute('x2')), Number(l.getAttribute('y1'))];"
        "})")


def check_profile_view(driver, document):
    profile = document["profile"]
    drawn = steps(driver)
    assert [d[0] for d in drawn] == [e["member"] for e in profile]
    assert [d[1] for d in drawn] == [e["stable"] for e in profile]
    # left to right in gamma, each step starting where the one before ends
    for before, after in zip(drawn, drawn[1:]):
        assert before[2] <= before[3] == pytest.approx(after[2])
    # more communities higher up
    for a, b in zip(profile, drawn):
        for c, d in zip(profile, drawn):
            if a["communities"] > c["communities"]:
                assert b[4] < d[4]
    marks = driver.find_elements("css selector", "#profile-plot .stable-mark")
    assert len(marks) == sum(e["stable"] for e in profile)


def test_profile_view_of_a_command_line_run(browser, karate_runs):  # noqa: F811
    listed, _ = karate_runs
    document = json.loads(listed.read_text())
    assert document["profile"], "a (16, 17) run has a profile"
    open_page(browser, listed.with_suffix(".html"))
    assert_quiet(browser)
    check_profile_view(browser, document)
    for entry in document["profile"]:
        click_step(browser, entry["member"])
        title = browser.find_element("id", "partition-title").text
        assert title == f"Partition of member {entry['member']}"
        assert len(set(node_colours(browser))) == entry["communities"]
    assert_quiet(browser)
    from selenium.webdriver.common.action_chains import ActionChains

    view = browser.find_element("id", "profile-view")
    ActionChains(browser).move_to_element(view.find_element("tag name", "h2")).perform()
    screenshot(browser, "explorer_profile.png", view)


def test_no_profile_view_without_a_profile(browser, tmp_path):  # noqa: F811
    document = {"objectives": {"first": {"id": 16, "name": "inter"},
                               "second": {"id": 8, "name": "1 - Q"}},
                "archive": [{"index": i, "raw": [0.1 * i, 1 - 0.1 * i], "rescaled": [0.1 * i,
                             1 - 0.1 * i], "Q": 0.3, "communities": 2 + i} for i in range(3)]}
    page = tmp_path / "page.html"
    page.write_text(pages.front_page(document))
    open_page(browser, page)
    assert_quiet(browser)
    assert browser.find_elements("id", "front-view")
    assert browser.find_elements("id", "profile-view") == []


def test_profile_view_of_a_two_level_hierarchy(browser, tmp_path):  # noqa: F811
    import commpare
    from conftest import load_script

    graph, fine, _ = load_script("answer_rules_quality").hierarchy(seed=1001)
    result = commpare.run(graph, (16, 17), archive_size=100, population=100, generations=60,
                          search="guided", seed=1, ground_truth={v: fine[v] for v in graph})
    page = tmp_path / "hierarchy.html"
    result.explore(page)
    open_page(browser, page)
    assert_quiet(browser)
    document = json.loads(result.to_json())
    check_profile_view(browser, document)
    stable = [e for e in result.profile if e.stable]
    assert stable, "the hierarchy's profile has stable members"
    click_step(browser, stable[0].member.index)
    assert len(set(node_colours(browser))) == stable[0].communities
    from selenium.webdriver.common.action_chains import ActionChains

    view = browser.find_element("id", "profile-view")
    ActionChains(browser).move_to_element(view.find_element("tag name", "h2")).perform()
    screenshot(browser, "explorer_profile_hierarchy.png", view)


def test_a_rules_answer_is_named_on_the_page(browser, tmp_path):  # noqa: F811
    import commpare
    import networkx as nx

    result = commpare.run(nx.karate_club_graph(), seed=3, selection="knee", archive_size=30,
                          population=20, generations=8, weight=None)
    page = tmp_path / "knee.html"
    result.explore(page)
    open_page(browser, page)
    assert_quiet(browser)
    text = browser.find_element("css selector", ".inputs").text
    # a Python run names the rule as it was asked
    assert 'selection="knee"' in text and "\nselection knee, selected: member " in text
    assert f"reported: member {result.reported.index}" in text

    # the command line's --select takes the place of the selection type, and says so
    folder = tmp_path / "binary"
    folder.mkdir()
    for name in ("karate.txt", "reference.txt"):
        shutil.copy(KARATE / name, folder / name)
    done = subprocess.run([str(commpare_binary()), "--quiet", "--select", "knee", "1", "30", "20",
                           "8", "0.8", "0.2", "karate.txt", "reference.txt", "1", "1", "1", "16",
                           "17"], cwd=folder, capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, COMMPARE_SEED="3"))
    assert done.returncode == 0, done.stderr
    write_page(folder / "karate.txt_16_17_result.json")
    open_page(browser, folder / "karate.txt_16_17_result.html")
    assert_quiet(browser)
    reported = json.loads((folder / "karate.txt_16_17_result.json").read_text())["reported"]
    text = browser.find_element("css selector", ".inputs").text
    assert "type 1 (replaced by the rule knee)" in text
    assert f"reported: member {reported['index']}" in text
