"""bench/doc_section.py: a benchmark's table goes between its markers in a docs page, dated,
with the machine and the command, and the page's own text stays."""

from conftest import load_script

doc_section = load_script("doc_section")
ARGV = ["bench/bench_scale.py", "--out", "docs", "--only", "leiden,louvain"]


def section(name, table, today):
    heading = doc_section.heading(ARGV, today)
    return f"<!-- begin {name} -->\n{heading}\n\n{table}\n<!-- end {name} -->"


def test_heading_dates_the_measurement_and_names_machine_and_command():
    heading = doc_section.heading(ARGV, "2026-12-18")
    assert heading.startswith("Measured 2026-12-18 on ")
    assert heading.endswith(": `bench/bench_scale.py --out docs --only leiden,louvain`")
    assert "processors" in heading


def test_a_new_table_replaces_the_old_one_and_the_prose_stays(tmp_path):
    page = tmp_path / "scale.md"
    page.write_text("# Scale\n\nIntro.\n\n" + section("scale table", "| old |", "2026-01-01")
                    + "\n\nFindings.\n\n" + section("other table", "| other |", "2026-01-01")
                    + "\n")
    doc_section.write(page, "scale table", "| new |\n", ARGV, "2026-12-18")
    assert page.read_text() == ("# Scale\n\nIntro.\n\n"
                                + section("scale table", "| new |", "2026-12-18")
                                + "\n\nFindings.\n\n"
                                + section("other table", "| other |", "2026-01-01") + "\n")


def test_a_page_without_the_markers_gets_the_section_at_its_end(tmp_path):
    page = tmp_path / "scale.md"
    doc_section.write(page, "scale table", "| first |", ARGV, "2026-12-18")
    assert page.read_text() == section("scale table", "| first |", "2026-12-18") + "\n"
    page.write_text("# Scale\n\nProse only.\n")
    doc_section.write(page, "scale table", "| again |", ARGV, "2026-12-18")
    assert page.read_text() == ("# Scale\n\nProse only.\n\n"
                                + section("scale table", "| again |", "2026-12-18") + "\n")
