"""A benchmark's table in a page of the docs: the page's prose stays, the table between the
benchmark's two markers is written anew, headed by the date, the machine and the command
that measured it."""
import datetime
import os
import shlex
import sys


def machine():
    """The processor model and the number of processors, as the kernel reports them."""
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} processors"


def heading(argv=None, today=None):
    """The line that dates a measurement and says where and how it was made."""
    argv = sys.argv if argv is None else argv
    script = os.path.relpath(os.path.realpath(argv[0]),
                             os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir))
    command = " ".join(shlex.quote(a) for a in [script] + list(argv[1:]))
    today = today or datetime.datetime.now(datetime.timezone.utc).date().isoformat()
    return f"Measured {today} on {machine()}: `{command}`"


def write(path, name, table, argv=None, today=None):
    """Writes `table` into the page at `path` between `<!-- begin NAME -->` and
    `<!-- end NAME -->`, keeping everything else; a page that lacks the markers (or does not
    exist) gets the section at its end."""
    begin, end = f"<!-- begin {name} -->", f"<!-- end {name} -->"
    section = f"{begin}\n{heading(argv, today)}\n\n{table.rstrip()}\n{end}"
    text = ""
    if os.path.exists(path):
        with open(path) as page:
            text = page.read()
    start, stop = text.find(begin), text.find(end)
    if start >= 0 and stop > start:
        text = text[:start] + section + text[stop + len(end):]
    else:
        text = (text.rstrip() + "\n\n" if text.strip() else "") + section + "\n"
    with open(path, "w") as page:
        page.write(text)
