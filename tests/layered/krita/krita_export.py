#!/usr/bin/env python3
"""Krita's own exports of a picture, made under an X server of their own.

    krita_export.py KRITA XVFB HOME IN OUT...

Starts XVFB on a display number it picks itself (-displayfd: the server
writes the number once it accepts clients, so nothing is guessed or waited
for by the clock, and runs side by side never race for a number) and never
resetting (-noreset: by default an X server resets when its last client
leaves, and a Krita starting meanwhile finds no server), then runs
`KRITA IN --export --export-filename OUT` for each OUT in turn, with HOME
as Krita's home (its settings and resource database; a fresh one costs a
few seconds on the first start), and stops the server. Krita's own output
goes to standard error; exit code 0 when every OUT was written, else 1.
"""
import os
import subprocess
import sys


def main():
    krita, xvfb, home, source = sys.argv[1:5]
    outputs = sys.argv[5:]
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
         "-screen", "0", "1280x1024x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=sys.stderr)
    os.close(write_end)
    with os.fdopen(read_end) as answer:
        display = answer.readline().strip()
    if not display:
        print(f"{xvfb} did not start", file=sys.stderr)
        server.wait()
        return 1
    environment = dict(os.environ, DISPLAY=":" + display, HOME=home)
    environment.pop("XDG_CONFIG_HOME", None)
    environment.pop("XDG_DATA_HOME", None)
    environment.pop("XDG_CACHE_HOME", None)
    failed = 0
    try:
        for out in outputs:
            run = subprocess.run([krita, source, "--export", "--export-filename", out],
                                 env=environment, stdin=subprocess.DEVNULL,
                                 stdout=sys.stderr, stderr=sys.stderr)
            if run.returncode != 0 or not os.path.exists(out):
                print(f"krita wrote no {out} (exit code {run.returncode})", file=sys.stderr)
                failed = 1
    finally:
        server.terminate()
        server.wait()
    return failed


sys.exit(main())
