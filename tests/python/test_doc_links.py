"""The documentation's links hold: every relative link and #anchor in README.md, docs/*.md and
the other folders' READMEs names a file that exists and, where it names a heading, a heading
of that file (as GitHub makes anchors of headings)."""

import pathlib
import re
import unicodedata
from urllib.parse import unquote

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = sorted([ROOT / "README.md", *(ROOT / "docs").glob("*.md"), ROOT / "workflow" / "README.md",
                ROOT / "fuzz" / "README.md", ROOT / "examples" / "karate" / "README.md"])

FENCE = re.compile(r"^(```|~~~).*?^\1", re.M | re.S)
CODE_SPAN = re.compile(r"`[^`\n]*`")
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.M)


def prose(text):
    """The page without its code: fenced blocks and code spans hold no links."""
    return CODE_SPAN.sub("", FENCE.sub("", text))


def slug(heading):
    """GitHub's anchor for a heading: lower case, markup and punctuation dropped (letters and
    their marks, digits, spaces, hyphens and underscores stay), spaces as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link in a heading: its text
    text = text.replace("`", "").lower()
    kept = "".join(c for c in text
                   if c in " -" or unicodedata.category(c)[0] in "LMN"
                   or unicodedata.category(c) == "Pc")
    return kept.replace(" ", "-")


def anchors(page):
    """Every anchor of a page's headings; a repeated heading gets -1, -2, ... as on GitHub."""
    seen, found = {}, set()
    for heading in HEADING.findall(FENCE.sub("", page.read_text(encoding="utf-8"))):
        base = slug(heading)
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


@pytest.mark.parametrize("heading, anchor", [
    ("Exploring a run or a sweep in the browser", "exploring-a-run-or-a-sweep-in-the-browser"),
    ("The explorer's page", "the-explorers-page"),
    ("The design search's mutation on large networks",
     "the-design-searchs-mutation-on-large-networks"),
    ("`--converge` and the JSON's `stop`", "--converge-and-the-jsons-stop"),
    ("Resolution profile: γ̂ and stability", "resolution-profile-γ̂-and-stability"),
    ("Two commands", "two-commands"),
])
def test_headings_become_the_anchors_github_makes(heading, anchor):
    assert slug(heading) == anchor


def test_a_repeated_heading_gets_a_numbered_anchor(tmp_path):
    page = tmp_path / "page.md"
    page.write_text("# Runs\n\n## Seeds\n\n```\n## not a heading\n```\n\n## Seeds\n")
    assert anchors(page) == {"runs", "seeds", "seeds-1"}


def broken_links(page):
    problems = []
    for target in LINK.findall(prose(page.read_text(encoding="utf-8"))):
        if re.match(r"[a-z][a-z0-9+.-]*:", target):  # http:, https:, mailto:
            continue
        path, _, anchor = target.partition("#")
        linked = (page.parent / unquote(path)).resolve() if path else page
        if not linked.exists():
            problems.append(f"{target}: no such file")
        elif anchor and linked.suffix == ".md" and unquote(anchor) not in anchors(linked):
            problems.append(f"{target}: no heading of {linked.name} has this anchor")
    return problems


def test_the_link_check_finds_a_missing_file_and_a_missing_heading(tmp_path):
    (tmp_path / "other.md").write_text("# Other\n\n## A section\n")
    page = tmp_path / "page.md"
    page.write_text("# Page\n\n[fine](other.md#a-section), [here](#page), "
                    "[gone](missing.md), [wrong](other.md#no-section), "
                    "[web](https://example.org/x#y), `[code](nowhere.md)`\n")
    assert broken_links(page) == ["missing.md: no such file",
                                  "other.md#no-section: no heading of other.md has this anchor"]


@pytest.mark.parametrize("page", PAGES, ids=lambda p: str(p.relative_to(ROOT)))
def test_every_relative_link_and_anchor_resolves(page):
    assert broken_links(page) == []


def test_every_docs_page_is_in_the_index():
    index = (ROOT / "docs" / "README.md").read_text(encoding="utf-8")
    linked = {pathlib.Path(t.partition("#")[0]).name for t in LINK.findall(prose(index))}
    unlisted = [p.name for p in (ROOT / "docs").glob("*.md")
                if p.name != "README.md" and p.name not in linked]
    assert unlisted == []
