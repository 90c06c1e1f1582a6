#!/usr/bin/env python3
"""How soon the page of a 667 x 1089 template is ready in headless Chromium:
the page's script done, and its picture decoded, from the start of the
navigation. A benchmark, not a test: it prints its figures and a verdict.

page_ready.py DRAVEX_KIT WORK_FOLDER [ROUNDS]

Without Chromium, its driver or Selenium it says so and ends with 0."""

import os
import shutil
import statistics
import subprocess
import sys

GOAL_MS = 500  # "well under a second"


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    kit, work = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 15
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
    print(f"\n[page in Chromium, {rounds} loads, {os.path.getsize(page)} bytes]")
    print(f"  script done      median {statistics.median(script):7.1f} ms  "
          f"max {max(script):7.1f} ms")
    print(f"  picture decoded  median {statistics.median(picture):7.1f} ms  "
          f"max {max(picture):7.1f} ms")
    verdict = "PASS" if statistics.median(both) <= GOAL_MS else "MISS"
    print(f"  ready            median {statistics.median(both):7.1f} ms  "
          f"(goal <= {GOAL_MS} ms)  {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
