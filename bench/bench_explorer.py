#!/usr/bin/env -S /usr/bin/python3
"""The explorer page of a 3,000-node run: its size and how long headless Chromium takes
to draw it (targets: under 5 MB, within 2 s). With --python, the page of a default Python
run (commpare.run, the guided search) instead, written by `python3 -m commpare explore`
(targets at 20,000 nodes: at most 2.5 MB, written within 1.5 s):

    bench/bench_explorer.py --python --nodes 20000

Generates a planted-partition network of --nodes nodes, runs commpare on it listing the
whole archive (selection type 0: every member's membership goes into the page, the
largest page a run gives), writes the page with `python3 -m commpare explore`, then
loads it --loads times in a fresh headless Chromium tab and reports the time from the
start of navigation to the end of the first drawing (the page's own marker, set two
animation frames after its script has drawn the front and the partition).

    bench/bench_explorer.py [--commpare build/src/commpare] [--work DIR]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHROMIUM_FLAGS = ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--window-size=1400,1000")


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"bench_explorer.py: {' '.join(map(str, command))} failed:\n{done.stderr}")
    return done


def draw_times(page, loads):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import WebDriverWait

    profile = tempfile.mkdtemp(prefix="commpare-bench-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + (f"--user-data-dir={profile}",):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    times = []
    try:
        for _ in range(loads):
            driver.get("about:blank")
            driver.get("file://" + os.path.abspath(page))
            WebDriverWait(driver, 60).until(
                lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
            times.append(driver.execute_script("return window.explorerReady.drawMs"))
            errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
            if errors:
                sys.exit(f"bench_explorer.py: the page logged errors: {errors}")
    finally:
        driver.quit()
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--commpare", default=os.path.join(ROOT, "build", "src", "commpare"))
    parser.add_argument("--work", help="folder for the network, run and page (default: a "
                        "temporary one)")
    parser.add_argument("--nodes", type=int, default=3000)
    parser.add_argument("--generations", type=int, default=30)
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--python", action="store_true",
                        help="run through commpare.run (needs the compiled module)")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="commpare-bench-explorer-")
    os.makedirs(work, exist_ok=True)
    network = os.path.join(work, "planted.txt")
    run([sys.executable, os.path.join(ROOT, "bench", "planted_network.py"), network,
         os.path.join(work, "planted_membership.txt"), "--nodes", str(args.nodes), "--group",
         "50", "--degree", "10", "--mixing", "0.2", "--seed", "1"])
    with open(os.path.join(work, "reference.txt"), "w") as stream:
        stream.write("randomisation archive first second communities\n")
    result = os.path.join(work, "planted.txt_16_17_result.json")
    if args.python:
        sys.path.insert(0, os.path.join(ROOT, "python"))
        os.environ.setdefault("COMMPARE_BUILD_DIR", os.path.join(ROOT, "build"))
        import commpare

        with open(result, "w", encoding="utf-8") as stream:
            stream.write(commpare.run(network, seed=1).to_json())
    else:
        run([args.commpare, "--quiet", "1", "100", "100", str(args.generations), "0.8", "0.2",
             "planted.txt", "reference.txt", "1", "0", "1", "16", "17"], cwd=work,
            env=dict(os.environ, COMMPARE_SEED="1"))
    page = os.path.join(work, "planted.html")
    started = time.perf_counter()
    run([sys.executable, "-m", "commpare", "explore", result, "--out", page],
        env=dict(os.environ, PYTHONPATH=os.path.join(ROOT, "python")))
    written = time.perf_counter() - started

    import json

    with open(result) as stream:
        members = len(json.load(stream)["archive"])
    size = os.path.getsize(page)
    times = draw_times(page, args.loads)
    print(f"network: {args.nodes} nodes; archive: {members} members, every membership in the "
          "page")
    most_bytes, most_seconds = (2.5e6, 1.5) if args.python else (5e6, None)
    print(f"page: {size} bytes ({size / 1e6:.2f} MB; target at most {most_bytes / 1e6:g} MB), "
          f"written in {written:.2f} s (layout and Python's start included"
          + (f"; target within {most_seconds:g} s)" if most_seconds else ")"))
    print(f"draw: median {statistics.median(times):.0f} ms, slowest {max(times):.0f} ms over "
          f"{len(times)} loads (target within 2000 ms)")
    print(f"page: {page}")
    met = size <= most_bytes and max(times) < 2000 and (not most_seconds or
                                                         written <= most_seconds)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
