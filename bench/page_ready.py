#!/usr/bin/env python3
"""How soon the page of a 667 x 1089 template is ready in headless Chromium:
the page's script done, and its picture decoded, from the start of the
navigation. A benchmark, not a test: it prints its figures and a verdict,
the median and the 90th percentile of the loads against the goal, with the
one-minute load average at the start and the end; a maximum is printed,
never judged.

page_ready.py DRAVEX_KIT WORK_FOLDER [ROUNDS]

Without Chromium, its driver or Selenium it says so and ends with 0."""

import os
import shutil
import statistics
import subprocess
import sys

MEDIAN_GOAL_MS, P90_GOAL_MS = 500, 1000  # "well under a second"


def p90(values):
    """The nearest rank: the value that 90 % of them are at or below."""
    ordered = sorted(values)
    return ordered[max(1, -(-9 * len(ordered) // 10)) - 1]


def spread(values):
    return (f"median {statistics.median(values):7.1f} ms  p90 {p90(values):7.1f} ms  "
            f"range {min(values):7.1f} to {max(values):7.1f} ms")


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    kit, work = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 20
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError:
        print("page in Chromium: not measured, Python module selenium not found")
        return 0
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver")
    if not browser or not driver:
        print("page in Chromium: not measured, chromium or chromedriver not found")
        return 0
    os.makedirs(work, exist_ok=True)
    template = os.path.join(work, "guide.bmp")
    page = os.path.join(work, "guide.html")
    subprocess.run([kit, "guide", template, "--force"], check=True, capture_output=True)
    subprocess.run([kit, "check", template, "--map", page, "--force"], check=True,
                   capture_output=True)

    options = Options()
    options.binary_location = browser
    for argument in ("--headless=new", "--disable-gpu", "--window-size=1600,1200",
                     "--disable-dev-shm-usage"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    session = webdriver.Chrome(service=Service(driver), options=options)
    script, picture = [], []
    load_start = os.getloadavg()[0]
    try:
        for _ in range(rounds + 1):  # the first run warms the browser's caches up
            session.get("about:blank")
            session.get("file://" + os.path.abspath(page))
            WebDriverWait(session, 60).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'yes'"))
            ready = float(session.execute_script("return document.body.dataset.readyAt"))
            decoded = session.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "document.getElementById('picture').decode()"
                ".then(() => done(performance.now()), () => done(-1));")
            script.append(ready)
            picture.append(decoded)
    finally:
        session.quit()
    script, picture = script[1:], picture[1:]
    both = [max(a, b) for a, b in zip(script, picture)]
    load = f"load {load_start:.2f} to {os.getloadavg()[0]:.2f}"
    print(f"\n[page in Chromium, {rounds} loads, {os.path.getsize(page)} bytes]")
    print(f"  script done      {spread(script)}")
    print(f"  picture decoded  {spread(picture)}")
    passed = statistics.median(both) <= MEDIAN_GOAL_MS and p90(both) <= P90_GOAL_MS
    print(f"  ready            {spread(both)}  (goal <= {MEDIAN_GOAL_MS}, <= {P90_GOAL_MS} ms)  "
          f"{'PASS' if passed else 'MISS'}, {load}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
