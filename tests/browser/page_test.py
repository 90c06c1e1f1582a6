#!/usr/bin/env python3
"""The page of check --map in a real browser: headless Chromium through
WebDriver, with `monospace` one font of those below, chosen by a fontconfig
file of the test's own. Its pages, screenshots and that file stay in the
work folder given.

page_test.py DRAVEX_KIT WORK_FOLDER FONT

FONT is dejavu, noto or liberation. Exits 77 (skipped) with a line saying
why when Chromium, its driver, Selenium or the font is missing."""

import json
import os
import shutil
import struct
import subprocess
import sys
import unittest
import zlib

SKIP = 77
CHROMIUM_NAMES = ("chromium", "chromium-browser", "google-chrome")


def find_tools():
    """The browser and its driver, or the reason a run cannot have them."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        return None, "Python module selenium not found (Debian package python3-selenium)"
    browser = next((shutil.which(n) for n in CHROMIUM_NAMES if shutil.which(n)), None)
    if not browser:
        return None, "chromium not found (Debian package chromium)"
    driver = shutil.which("chromedriver")
    if not driver:
        return None, "chromedriver not found (Debian package chromium-driver)"
    return (browser, driver), ""


# The monospace fonts a reader may have, each a family of its own line box:
# family, Debian package, the package's regular face.
FONTS = {
    "dejavu": ("DejaVu Sans Mono", "fonts-dejavu-core",
               "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
    "noto": ("Noto Sans Mono", "fonts-noto-mono",
             "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf"),
    "liberation": ("Liberation Mono", "fonts-liberation",
                   "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"),
}
# However loaded the machine, a page is ready long before this; a page that
# fails says so at once (Browser.open), never by running out of it.
PATIENCE = 300

KIT = WORK = FAMILY = None
W, H = 667, 1089
STRIDE = (W * 3 + 3) // 4 * 4

# From app/layout.h, by hand: the pieces whose names hold "scroll".
SCROLL_PIECES = [
    "scroll0up.bmp", "scroll0mid.bmp", "scroll0down.bmp", "scroll0bar_up.bmp",
    "scroll0bar_mid.bmp", "scroll0bar_down.bmp", "scroll1left.bmp", "scroll1mid.bmp",
    "scroll1right.bmp", "scroll1bar_left.bmp", "scroll1bar_mid.bmp", "scroll1bar_right.bmp",
]
# name: x, y, width, height, literally from app/layout.h.
RECTANGLES = {
    "basic_interface\\equipwin_bg.bmp": (0, 524, 280, 130),  # the largest
    "basic_interface\\gzeblue_mid.bmp": (286, 656, 1, 8),  # the smallest, first of two
    "basic_interface\\txtbox_btn_c.bmp": (387, 630, 18, 18),  # the last one
    "basic_interface\\btn_status_off.bmp": (207, 678, 30, 20),  # inside the base window
    "btn_back.bmp": (282, 779, 42, 20),
    "btn_resize.bmp": (321, 641, 13, 13),  # shares its rectangle with dialog_resize
    "basic_interface\\dialog_resize.bmp": (321, 641, 13, 13),
}
GREEN = (0, 200, 0)


def unfitted(text):
    """The kit's lines as said: it breaks a line longer than 79 columns
    between words, each further part two blanks further in."""
    lines = []
    head = before = ""
    for line in text.splitlines():
        own = len(head) - len(head.lstrip(" "))
        start = len(line) - len(line.lstrip(" "))
        word = line.lstrip(" ").split(" ")[0]
        if lines and line.strip() and start == own + 2 and len(before) + 1 + len(word) > 79:
            lines[-1] += " " + line.lstrip(" ")
        else:
            lines.append(line)
            head = line
        before = line
    return "\n".join(lines) + ("\n" if text.endswith("\n") else "")


def kit(*args, code=None):
    run = subprocess.run([KIT, *args], capture_output=True, text=True, check=False)
    run.stdout, run.stderr = unfitted(run.stdout), unfitted(run.stderr)
    if code is not None and run.returncode != code:
        raise AssertionError(f"dravex-kit {' '.join(args)}: exit {run.returncode}\n"
                             f"{run.stdout}{run.stderr}")
    return run


def bmp24(width, height, pixel):
    """A 24-bit BMP file, rows bottom-up; pixel(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    return header + info + bytes(rows)


def bmp_pixel(data, x, y):
    """(r, g, b) at (x, y) of a whole bottom-up 24-bit 667-wide file."""
    height = struct.unpack_from("<i", data, 22)[0]
    at = 54 + (height - 1 - y) * STRIDE + 3 * x
    return (data[at + 2], data[at + 1], data[at])


def png_pixels(png):
    """Width, height and a function (x, y) -> (r, g, b) of an 8-bit PNG,
    RGB or RGBA, not interlaced: what Chromium's screenshots are."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width = 8, b"", 0
    while at < len(png):
        length, kind = struct.unpack_from(">I4s", png, at)
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    row_bytes = width * channels
    rows, previous = [], bytearray(row_bytes)
    for y in range(height):
        kind = raw[y * (row_bytes + 1)]
        line = bytearray(raw[y * (row_bytes + 1) + 1:(y + 1) * (row_bytes + 1)])
        for i in range(row_bytes):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, lambda x, y: tuple(rows[y][x * channels:x * channels + 3])


def font_config(family, folder):
    """A fontconfig file that finds the system's fonts and makes `monospace`
    prefer `family` alone, and nothing of the machine's own choices."""
    path = os.path.join(folder, "fonts.conf")
    dirs = "".join(f"  <dir>{d}</dir>\n" for d in ("/usr/share/fonts", "/usr/local/share/fonts"))
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n'
                '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n"
                f"{dirs}"
                f"  <cachedir>{os.path.join(folder, 'fontconfig-cache')}</cachedir>\n"
                '  <alias binding="strong">\n'
                "    <family>monospace</family>\n"
                f"    <prefer><family>{family}</family></prefer>\n"
                "  </alias>\n"
                "</fontconfig>\n")
    return path


class Browser:
    """One headless Chromium for every case, its fonts chosen by `fonts`."""

    def __init__(self, browser, driver, fonts):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        options = Options()
        options.binary_location = browser
        for argument in ("--headless=new", "--disable-gpu", "--window-size=1600,1400",
                         "--force-device-scale-factor=1", "--force-color-profile=srgb",
                         "--hide-scrollbars", "--disable-dev-shm-usage",
                         "--no-first-run", "--disable-extensions"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses root otherwise
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        # Chromium, started by its driver, reads the fonts' file from there.
        service = Service(driver, env=dict(os.environ, FONTCONFIG_FILE=fonts))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.console = []  # the browser's console entries, since logs() last read them

    def read_console(self):
        """The console's new entries, kept for logs(); a SEVERE one (a block
        the policy refused, a script's error) fails the case at once with
        the browser's own words."""
        entries = self.driver.get_log("browser")
        self.console += entries
        severe = [e["message"] for e in entries if e["level"] == "SEVERE"]
        if severe:
            raise AssertionError("the browser's console:\n" + "\n".join(severe))

    def open(self, page):
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.get("file://" + os.path.abspath(page))
        # A refused script never makes the page ready: its console says why.
        self.read_console()
        WebDriverWait(self.driver, PATIENCE).until(
            lambda d: self.read_console() or d.execute_script(
                "return document.body.dataset.ready === 'yes' &&"
                " document.getElementById('picture').complete &&"
                " document.getElementById('picture').naturalWidth > 0"),
            message="the page ready")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, what):
        from selenium.webdriver.support.ui import WebDriverWait
        return WebDriverWait(self.driver, PATIENCE, poll_frequency=0.05).until(
            lambda d: self.read_console() or condition(), message=what)

    def fonts_of(self, selector):
        """The fonts the browser drew the first element's text in, as
        DevTools names them."""
        self.driver.execute_cdp_cmd("DOM.enable", {})
        self.driver.execute_cdp_cmd("CSS.enable", {})
        root = self.driver.execute_cdp_cmd("DOM.getDocument", {})["root"]["nodeId"]
        node = self.driver.execute_cdp_cmd("DOM.querySelector",
                                           {"nodeId": root, "selector": selector})["nodeId"]
        fonts = self.driver.execute_cdp_cmd("CSS.getPlatformFontsForNode", {"nodeId": node})
        return [f["familyName"] for f in fonts["fonts"]]

    def piece(self, name):
        found = self.js("return Array.from(document.querySelectorAll('.piece'))"
                        ".find((e) => e.getAttribute('aria-label') === arguments[0]) || null;",
                        name)
        if found is None:
            raise AssertionError("no piece " + name)
        return found

    def names(self, selector):
        return self.js("return Array.from(document.querySelectorAll(arguments[0]),"
                       " (e) => e.getAttribute('aria-label'));", selector)

    def set_zoom(self, zoom):
        """Zoomed from the keyboard: the zoom control, arrow keys."""
        from selenium.webdriver.common.keys import Keys
        control = self.driver.find_element("id", "zoom")
        control.send_keys(Keys.HOME)
        for _ in range(zoom - 1):
            control.send_keys(Keys.ARROW_RIGHT)
        self.wait(lambda: self.js("const s = document.getElementById('stage');"
                                  "return [getComputedStyle(s).getPropertyValue('--z').trim(),"
                                  " s.dataset.labelsAt];") == [str(zoom)] * 2,
                  f"zoom {zoom} with its labels placed")

    def zoom_by(self, how):
        """One change of the zoom control: an arrow key from the keyboard, or a
        number, as a drag to it gives; the zoom it came to, its names placed."""
        from selenium.webdriver.common.keys import Keys
        control = self.driver.find_element("id", "zoom")
        before = int(control.get_attribute("value"))
        if how == "up":
            control.send_keys(Keys.ARROW_RIGHT)
            zoom = before + 1
        elif how == "down":
            control.send_keys(Keys.ARROW_LEFT)
            zoom = before - 1
        else:
            self.js("arguments[0].value = arguments[1];"
                    "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));",
                    control, how)
            zoom = how
        self.wait(lambda: self.js("return document.getElementById('stage').dataset.labelsAt;")
                  == str(zoom), f"zoom {zoom} with its labels placed")
        return zoom

    def screen_to_template(self, x, y):
        """The template's point, in its pixels, at (x, y) in the window, and the
        zoom in use."""
        return self.js("const i = document.getElementById('picture').getBoundingClientRect();"
                       "const z = i.width / arguments[2];"
                       "return [(arguments[0] - i.left) / z, (arguments[1] - i.top) / z, z];",
                       x, y, W)

    def middle_of_the_template_at(self, zoom):
        """Zooms to `zoom` with the template's middle, more or less, in the
        view's middle."""
        self.set_zoom(zoom)
        self.js("const [zoom] = arguments; const v = document.getElementById('view');"
                "v.scrollLeft = 300 * zoom + 8 - v.clientWidth / 2;"
                "v.scrollTop = 560 * zoom + 8 - v.clientHeight / 2;", zoom)

    def view_middle(self):
        return self.js("const v = document.getElementById('view');"
                       "const r = v.getBoundingClientRect();"
                       "return [r.left + v.clientLeft + v.clientWidth / 2,"
                       " r.top + v.clientTop + v.clientHeight / 2];")

    def middle_of(self, element):
        return self.js("const r = arguments[0].getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];", element)

    def list_button(self, name):
        found = self.js("return Array.from(document.querySelectorAll('#list button'))"
                        ".find((e) => e.textContent === arguments[0]) || null;", name)
        if found is None:
            raise AssertionError("no list entry " + name)
        return found

    def listed(self):
        return self.js("return Array.from(document.querySelectorAll('#list li:not([hidden])'),"
                       " (e) => e.textContent);")

    def screenshot(self, name):
        path = os.path.join(WORK, name)
        self.driver.save_screenshot(path)
        with open(path, "rb") as f:
            return png_pixels(f.read())

    def logs(self):
        """The console's entries and the URLs requested, since the last call."""
        console = self.console + self.driver.get_log("browser")
        self.console = []
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return console, urls


# Each label's box, and the box of its text as the browser laid it out in the
# font at hand: what a reader sees of it; whether it is drawn and seen, and
# its piece's area and place in the table.
READ_LABELS = (
    "const pieces = document.querySelectorAll('.piece');"
    "const data = JSON.parse(document.getElementById('data').textContent);"
    "const i = document.getElementById('picture').getBoundingClientRect();"
    "return Array.from(document.querySelectorAll('.label'), (l) => {"
    " const index = Number(l.dataset.index);"
    " const piece = pieces[index];"
    " const r = l.getBoundingClientRect();"
    " const range = document.createRange();"
    " range.selectNodeContents(l);"
    " const t = range.getBoundingClientRect();"
    " const p = piece.getBoundingClientRect();"
    " return {name: piece.getAttribute('aria-label'), index,"
    "  area: data.pieces[index].width * data.pieces[index].height,"
    "  drawn: !l.classList.contains('undrawn'),"
    "  visible: getComputedStyle(l).visibility === 'visible',"
    "  text: l.textContent, font: parseFloat(getComputedStyle(l).fontSize),"
    "  box: [r.left, r.top, r.right, r.bottom],"
    "  text_box: [t.left, t.top, t.right, t.bottom],"
    "  piece: [p.left, p.top, p.right, p.bottom],"
    "  picture: [i.left, i.top, i.right, i.bottom],"
    "  clipped: l.scrollWidth > l.clientWidth || l.scrollHeight > l.clientHeight};"
    "});")


def overlap(a, c, slack=0):
    """Whether boxes [left, top, right, bottom] share any area; with slack,
    whether they do with `a` that much larger all round."""
    return (a[0] - slack < c[2] and c[0] < a[2] + slack and a[1] - slack < c[3] and
            c[1] < a[3] + slack)


def overlapping(labels):
    """The pairs of labels, by name, whose boxes overlap."""
    return [(one["name"], other["name"]) for i, one in enumerate(labels)
            for other in labels[i + 1:] if overlap(one["box"], other["box"])]


class PageInBrowser(unittest.TestCase):
    browser = None

    @classmethod
    def setUpClass(cls):
        tools, _ = find_tools()
        cls.browser = Browser(*tools, font_config(FAMILY, WORK))
        cls.guide = os.path.join(WORK, "guide.bmp")
        kit("guide", cls.guide, "--force", code=0)
        with open(cls.guide, "rb") as f:
            cls.guide_bytes = f.read()
        cls.full = os.path.join(WORK, "full.html")
        kit("check", cls.guide, "--map", cls.full, "--force", code=0)

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.driver.quit()

    def open(self, page):
        self.browser.logs()  # what came before is another page's
        self.browser.open(page)

    def assert_quiet(self, page):
        """No script error, no policy violation, nothing fetched but the page
        itself and its own data: URLs."""
        console, urls = self.browser.logs()
        self.assertEqual([e for e in console if e["level"] == "SEVERE"], [])
        own = "file://" + os.path.abspath(page)
        self.assertEqual([u for u in urls if u != own and not u.startswith("data:")], [])
        self.assertIn(own, urls)

    def assert_shown_whole_where_it_belongs(self, label):
        """The text inside the label, nothing of it cut off, and the label
        inside its piece or beside one too small for it; a pixel of rounding
        either way."""
        self.assertFalse(label["clipped"])
        self.assertEqual(label["text"].split("\n")[0], label["name"])
        left, top, right, bottom = label["box"]
        t_left, t_top, t_right, t_bottom = label["text_box"]
        self.assertTrue(t_left >= left - 1 and t_top >= top - 1 and t_right <= right + 1 and
                        t_bottom <= bottom + 1, (label["text_box"], label["box"]))
        p_left, p_top, p_right, p_bottom = label["piece"]
        inside = (left >= p_left - 1 and top >= p_top - 1 and right <= p_right + 1 and
                  bottom <= p_bottom + 1)
        if not inside:
            # Beside only a piece too small for its name with half a
            # letter's height around it, and next to the piece.
            margin = label["font"] + 2
            self.assertTrue(right - left + margin > p_right - p_left or
                            bottom - top + margin > p_bottom - p_top,
                            (label["box"], label["piece"]))
            near = 2 * label["font"]
            self.assertTrue(left < p_right + near and right > p_left - near and
                            top < p_bottom + near and bottom > p_top - near,
                            (label["box"], label["piece"]))

    def test_every_piece_at_its_rectangle(self):
        b = self.browser
        self.open(self.full)
        self.assertEqual(len(b.names(".piece")), 198)
        self.assertEqual(b.names(".piece.clean"), b.names(".piece"))
        for name, rectangle in RECTANGLES.items():
            with self.subTest(name):
                got = b.js(
                    "const p = arguments[0].getBoundingClientRect();"
                    "const i = document.getElementById('picture').getBoundingClientRect();"
                    "return [p.left - i.left, p.top - i.top, p.width, p.height];",
                    b.piece(name))
                self.assertEqual(tuple(got), rectangle)
        # The image is the template at one pixel per pixel.
        self.assertEqual(b.js("const i = document.getElementById('picture');"
                              "return [i.naturalWidth, i.naturalHeight, i.width, i.height];"),
                         [W, H, W, H])
        # Both pieces of the shared rectangle are named there.
        label = b.js("return document.querySelector("
                     "'.label[data-index=\"' + arguments[0].dataset.index + '\"]').textContent;",
                     b.piece("btn_resize.bmp"))
        self.assertEqual(label, "btn_resize.bmp\nbasic_interface\\dialog_resize.bmp")
        # The smaller of two overlapping pieces lies on top.
        self.assertEqual(b.js("return document.elementFromPoint("
                              "...(() => { const r = arguments[0].getBoundingClientRect();"
                              " return [r.left + 0.5, r.top + 4]; })())"
                              ".getAttribute('aria-label');",
                              b.piece("basic_interface\\gzeblue_mid.bmp")),
                         "basic_interface\\gzeblue_mid.bmp")
        self.assert_quiet(self.full)

    def test_the_names_are_drawn_in_the_font_chosen(self):
        b = self.browser
        self.open(self.full)
        # The label and the probe that measures its line box alike.
        self.assertEqual(b.fonts_of(".label"), [FAMILY])
        self.assertEqual(b.fonts_of("#probe"), [FAMILY])
        self.assert_quiet(self.full)

    def test_a_block_the_policy_refuses_fails_the_page_at_once(self):
        with open(self.full, encoding="utf-8") as f:
            page = f.read()
        # One byte more in each block: its hash no longer the policy's.
        cases = [("script", "<script>'use strict';", "<script> 'use strict';", "script-src"),
                 ("style", "<style>body", "<style> body", "style-src")]
        for name, block, changed, directive in cases:
            with self.subTest(name):
                self.assertEqual(page.count(block), 1)
                tampered = os.path.join(WORK, f"refused-{name}.html")
                with open(tampered, "w", encoding="utf-8") as f:
                    f.write(page.replace(block, changed))
                self.browser.logs()
                # Not a wait for a page that is never ready, which would end
                # in a TimeoutException instead: the console's words.
                with self.assertRaises(AssertionError) as refused:
                    self.browser.open(tampered)
                self.assertIn("Content Security Policy directive '" + directive,
                              str(refused.exception))

    def test_pointing_and_focusing_show_the_piece(self):
        from selenium.webdriver.common.action_chains import ActionChains
        b = self.browser
        self.open(self.full)
        smallest = b.piece("basic_interface\\gzeblue_mid.bmp")
        b.js("arguments[0].scrollIntoView({block: 'center', inline: 'center'});", smallest)
        ActionChains(b.driver).move_to_element(smallest).perform()
        details = b.driver.find_element("id", "details")
        b.wait(lambda: details.text.startswith("basic_interface\\gzeblue_mid.bmp\n"),
               "the smallest piece's name on pointing")
        self.assertEqual(details.text,
                         "basic_interface\\gzeblue_mid.bmp\nfile: gzeblue_mid.bmp\n"
                         "folder: basic_interface\nx: 286  y: 656  width: 1  height: 8\n"
                         "state: no problem\nnot painted")
        # From a container onto a piece inside it: the inner one stays on top
        # while the container is pointed at.
        base = b.piece("basic_interface\\basewin_bg.bmp")
        ActionChains(b.driver).move_to_element_with_offset(base, -100, 40).perform()
        b.wait(lambda: details.text.startswith("basic_interface\\basewin_bg.bmp\n"),
               "the base window on pointing")
        inner = b.piece("basic_interface\\btn_status_off.bmp")
        ActionChains(b.driver).move_to_element(inner).perform()
        b.wait(lambda: details.text.startswith("basic_interface\\btn_status_off.bmp\n"),
               "the button inside the base window on pointing")
        # From the keyboard: the pieces come after the search field, in table
        # order, and the focused one is described.
        from selenium.webdriver.common.keys import Keys
        b.driver.find_element("id", "search").send_keys(Keys.TAB)
        b.wait(lambda: details.text.startswith("btn_back.bmp\n"), "btn_back's details on focus")
        self.assertEqual(b.js("return document.activeElement.getAttribute('aria-label');"),
                         "btn_back.bmp")
        self.assertIn("folder: (the skin folder)", details.text)
        self.assert_quiet(self.full)

    def test_search_lists_and_choosing_scrolls_into_view(self):
        b = self.browser
        self.open(self.full)
        b.set_zoom(8)
        search = b.driver.find_element("id", "search")
        search.send_keys("scroll")
        listed = "return Array.from(document.querySelectorAll('#list li:not([hidden])'),"\
                 " (e) => e.textContent);"
        b.wait(lambda: len(b.js(listed)) == len(SCROLL_PIECES), "the list filtered")
        self.assertEqual(b.js(listed), SCROLL_PIECES)
        self.assertEqual(b.names(".piece.match"), SCROLL_PIECES)
        # Chosen from the list, from the keyboard: the piece is marked and in view.
        from selenium.webdriver.common.keys import Keys
        button = [e for e in b.driver.find_elements("css selector", "#list li:not([hidden]) button")
                  if e.text == "scroll1right.bmp"][0]
        button.send_keys(Keys.ENTER)
        piece = b.piece("scroll1right.bmp")
        b.wait(lambda: b.js(
            "const p = arguments[0].getBoundingClientRect();"
            "const v = document.getElementById('view').getBoundingClientRect();"
            "return p.left >= v.left && p.right <= v.right && p.top >= v.top &&"
            " p.bottom <= v.bottom;", piece), "the chosen piece in view")
        self.assertEqual(b.names(".piece.chosen"), ["scroll1right.bmp"])
        self.assertEqual(b.js("return document.activeElement.getAttribute('aria-label');"),
                         "scroll1right.bmp")
        search.clear()
        search.send_keys(Keys.SPACE, Keys.BACKSPACE)  # an input event with the field empty
        b.wait(lambda: len(b.js(listed)) == 198, "the whole list back")
        self.assert_quiet(self.full)

    def test_cut_short_marks_what_check_warns_about(self):
        b = self.browser
        short = os.path.join(WORK, "short.bmp")
        with open(short, "wb") as f:
            f.write(self.guide_bytes[:-2 * STRIDE])  # template rows 0 and 1
        page = os.path.join(WORK, "short.html")
        run = kit("check", short, "--map", page, "--force", code=2)
        warnings = [line for line in run.stdout.splitlines() if line.startswith("warning: ")]
        self.assertEqual(len(warnings), 1, run.stdout)
        named = warnings[0].split(" pieces: ")[1].replace(" and ", ", ").split(", ")
        warned = sorted(n.replace("/", "\\") for n in named)
        self.assertEqual(warned, ["basic_interface\\collection_bg.bmp",
                                  "basic_interface\\skillcollection.bmp"])
        self.open(page)
        self.assertEqual(sorted(b.names(".piece.warned")), warned)
        self.assertEqual(b.names(".piece.stop") + b.names(".piece.unreached"), [])
        self.assertEqual(b.js("const s = getComputedStyle(arguments[0]);"
                              "return [s.backgroundColor, s.boxShadow];",
                              b.piece(warned[0])),
                         ["rgba(255, 200, 0, 0.35)", "rgb(255, 200, 0) 0px 0px 0px 1px inset"])
        self.assertIn(warnings[0], b.driver.find_element("id", "report").text)
        self.assert_quiet(page)

    def test_too_short_marks_the_stop_and_what_is_not_reached(self):
        b = self.browser
        low = os.path.join(WORK, "low.bmp")
        with open(low, "wb") as f:
            f.write(bmp24(W, 1070, lambda x, y: (x & 255, y & 255, 77)))
        page = os.path.join(WORK, "low.html")
        kit("check", low, "--map", page, "--force", code=1)
        self.open(page)
        self.assertEqual(b.names(".piece.stop"), ["basic_interface\\dialog_bg.bmp"])
        names = b.names(".piece")
        self.assertEqual(b.names(".piece.unreached"), names[120:])
        self.assertEqual(b.names(".piece.clean"), names[:119])
        # The picture map's colours, which the page's data carries.
        colours = ("const s = getComputedStyle(arguments[0]);"
                   "return [s.backgroundColor, s.boxShadow, s.outlineStyle, s.outlineColor];")
        self.assertEqual(b.js(colours, b.piece("btn_back.bmp"))[:3],
                         ["rgba(0, 0, 0, 0)", "rgb(0, 200, 0) 0px 0px 0px 1px inset", "none"])
        self.assertEqual(b.js(colours, b.piece("basic_interface\\dialog_bg.bmp"))[:3],
                         ["rgba(255, 0, 0, 0.35)", "rgb(255, 0, 0) 0px 0px 0px 1px inset", "none"])
        self.assertEqual(b.js(colours, b.piece(names[120])),
                         ["rgba(0, 0, 0, 0)", "none", "dashed", "rgb(128, 128, 128)"])
        self.assertEqual(b.js("return Array.from(document.querySelectorAll('#legend li'),"
                              " (e) => [getComputedStyle(e.firstChild).backgroundColor,"
                              " e.textContent]);"),
                         [["rgb(0, 200, 0)", "no problem"], ["rgb(255, 200, 0)", "warning"],
                          ["rgb(255, 0, 0)", "dravex stops here"],
                          ["rgb(128, 128, 128)", "not reached"]])
        self.assert_quiet(page)

    def test_every_name_drawn_readable_and_apart_at_each_zoom(self):
        b = self.browser
        self.open(self.full)
        fonts = {}
        for zoom in (1, 4, 32):
            b.set_zoom(zoom)
            labels = b.js(READ_LABELS)
            fonts[zoom] = labels[0]["font"]
            # One label for each rectangle: the shared one names both its pieces.
            self.assertEqual(len(labels), 197)
            drawn = [label for label in labels if label["drawn"]]
            for label in labels:
                with self.subTest(label["name"], zoom=zoom):
                    # Nothing is pointed at: a name left out is not seen.
                    self.assertEqual(label["visible"], label["drawn"])
                    if label["drawn"]:
                        self.assert_shown_whole_where_it_belongs(label)
            self.assertEqual(overlapping(drawn), [], zoom)
            # Each name left out has no room: where it would go lies past the
            # picture or over a name drawn for a larger piece, or an earlier
            # one as large. A pixel of rounding either way.
            for left_out in (label for label in labels if not label["drawn"]):
                with self.subTest(left_out["name"], zoom=zoom):
                    l, t, r, bottom = left_out["box"]
                    p_l, p_t, p_r, p_b = left_out["picture"]
                    past = l < p_l - 1 or t < p_t - 1 or r > p_r + 1 or bottom > p_b + 1
                    over = [d["name"] for d in drawn
                            if overlap(d["box"], left_out["box"], 1) and
                            (d["area"], -d["index"]) > (left_out["area"], -left_out["index"])]
                    self.assertTrue(past or over, (left_out["box"], left_out["piece"]))
        # The names grow with the zoom, more slowly than the pieces.
        self.assertLess(fonts[1], fonts[4])
        self.assertLess(fonts[4], fonts[32])
        self.assertLess(fonts[32] / fonts[4], 32 / 4)
        self.assertGreaterEqual(fonts[32], 16)
        # Drawn over every piece, so that no piece's outline hides a name beside it.
        self.assertTrue(b.js("const names = document.getElementById('names');"
                             "const z = Number(getComputedStyle(names).zIndex);"
                             "return names.querySelectorAll('.label').length === 197 &&"
                             " Array.from(document.querySelectorAll('.piece')).every("
                             "(e) => Number(getComputedStyle(e).zIndex) < z);"))
        # Where the base window's buttons lie and the thinnest pieces, for a
        # person to look at.
        b.js("document.getElementById('view').scrollLeft = arguments[0];"
             "document.getElementById('view').scrollTop = arguments[1];", 278 * 32, 650 * 32)
        b.screenshot("full-32x.png")
        self.assert_quiet(self.full)

    def test_a_name_left_out_shows_on_focus_and_pointing_and_the_switch_hides_all(self):
        from selenium.webdriver.common.action_chains import ActionChains
        b = self.browser
        self.open(self.full)
        b.set_zoom(1)  # where the names have the least room
        visible = ("return getComputedStyle(document.querySelector("
                   "'.label[data-index=\"' + arguments[0] + '\"]')).visibility === 'visible';")
        left_out = [label for label in b.js(READ_LABELS) if not label["drawn"]]
        self.assertTrue(left_out)
        first = b.piece(left_out[0]["name"])
        b.js("arguments[0].focus();", first)
        b.wait(lambda: b.js(visible, left_out[0]["index"]), "the focused piece's name shown")
        b.js("arguments[0].blur();", first)
        self.assertFalse(b.js(visible, left_out[0]["index"]))
        # Pointed at where it lies on top: the middle of a piece of its own.
        on_top = ("const r = arguments[0].getBoundingClientRect();"
                  "return document.elementFromPoint(r.left + r.width / 2,"
                  " r.top + r.height / 2) === arguments[0];")
        on_top = [label for label in left_out if b.js(on_top, b.piece(label["name"]))]
        self.assertTrue(on_top, "no piece left unnamed lies on top at its middle")
        pointed = on_top[0]
        ActionChains(b.driver).move_to_element(b.piece(pointed["name"])).perform()
        b.wait(lambda: b.js(visible, pointed["index"]), "the pointed piece's name shown")
        # The switch, from the keyboard, hides every name, the pointed one too,
        # and brings back those drawn.
        from selenium.webdriver.common.keys import Keys
        switch = b.driver.find_element("id", "show-names")
        switch.send_keys(Keys.SPACE)
        shown = ("return Array.from(document.querySelectorAll('.label'),"
                 " (l) => getComputedStyle(l).visibility === 'visible');")
        b.wait(lambda: not any(b.js(shown)), "every name hidden")
        switch.send_keys(Keys.SPACE)
        b.wait(lambda: any(b.js(shown)), "the names back")
        labels = b.js(READ_LABELS)
        self.assertEqual([label["visible"] for label in labels],
                         [label["drawn"] or label["index"] == pointed["index"]
                          for label in labels])
        self.assert_quiet(self.full)

    def test_zoom_keeps_the_chosen_piece_where_it_is(self):
        from selenium.webdriver.common.keys import Keys
        b = self.browser
        self.open(self.full)
        b.set_zoom(4)
        # Pieces near the template's middle, where the view can scroll far
        # enough either way at each of these zooms; a pixel of rounding.
        for name in ("chat_close.bmp", "scroll0mid.bmp"):
            with self.subTest(name):
                b.list_button(name).send_keys(Keys.ENTER)
                piece = b.piece(name)
                b.wait(lambda: b.names(".piece.chosen") == [name], "the piece chosen")
                for how in ("up", "up", "up", "up", 16, 32, "down", 3, 4):
                    before = b.middle_of(piece)
                    zoom = b.zoom_by(how)
                    after = b.middle_of(piece)
                    self.assertLessEqual(max(abs(after[0] - before[0]),
                                             abs(after[1] - before[1])), 1,
                                         (how, zoom, before, after))
        self.assert_quiet(self.full)

    def test_zoom_keeps_the_middle_with_nothing_chosen(self):
        b = self.browser
        self.open(self.full)
        b.middle_of_the_template_at(4)
        middle = b.view_middle()
        for how in ("up", "up", 12, 32, "down", 3, 4):
            before = b.screen_to_template(*middle)
            zoom = b.zoom_by(how)
            after = b.screen_to_template(*middle)
            # Where the same point of the template lies now, on the screen.
            shift = [(a - c) * zoom for a, c in zip(after[:2], before[:2])]
            self.assertLessEqual(max(map(abs, shift)), 1, (how, zoom, before, after))
        self.assertEqual(b.names(".piece.chosen"), [])
        self.assert_quiet(self.full)

    def test_ctrl_and_the_wheel_zoom_about_the_pointer(self):
        b = self.browser
        self.open(self.full)
        b.middle_of_the_template_at(4)
        mx, my = b.view_middle()
        # Off the middle, over the picture: what lies under it, a piece or the
        # picture itself, gets the wheel.
        wheel = ("const [x, y, dy, ctrl] = arguments;"
                 "const e = new WheelEvent('wheel', {clientX: x, clientY: y, deltaY: dy,"
                 " ctrlKey: ctrl, bubbles: true, cancelable: true});"
                 "const under = document.elementFromPoint(x, y);"
                 "return [under.id || under.className, !under.dispatchEvent(e)];")
        x, y = mx + 150, my - 100
        zoom = 4
        for delta, want in ((-100, 5), (-100, 6), (-100, 8), (100, 6), (100, 5), (-100, 6)):
            with self.subTest(delta=delta, zoom=zoom):
                before = b.screen_to_template(x, y)
                under, prevented = b.js(wheel, x, y, delta, True)
                self.assertIn(under.split(" ")[0], ("picture", "piece"))
                self.assertTrue(prevented)  # the browser's own zoom left out
                b.wait(lambda: b.js("return document.getElementById('stage')"
                                    ".dataset.labelsAt;") == str(want), f"zoom {want}")
                self.assertEqual(b.driver.find_element("id", "zoom").get_attribute("value"),
                                 str(want))
                after = b.screen_to_template(x, y)
                shift = [(a - c) * want for a, c in zip(after[:2], before[:2])]
                self.assertLessEqual(max(map(abs, shift)), 1, (before, after))
                zoom = want
        # The wheel alone is the view's to scroll: the zoom stays.
        for delta in (-100, 100):
            _, prevented = b.js(wheel, x, y, delta, False)
            self.assertFalse(prevented)
            self.assertEqual(b.driver.find_element("id", "zoom").get_attribute("value"),
                             str(zoom))
            self.assertEqual(b.js("return document.getElementById('stage').dataset.labelsAt;"),
                             str(zoom))
        self.assert_quiet(self.full)

    def test_search_finds_what_the_author_types(self):
        from selenium.webdriver.common.keys import Keys
        b = self.browser
        collection = ["basic_interface\\collection_bg.bmp"]
        btn_ok = ["btn_ok.bmp", "btn_ok_a.bmp", "btn_ok_b.bmp", "btn_ok_dis.bmp"]
        # typed: listed, chosen by Enter
        cases = [("basic_interface/collection_bg.bmp", collection, collection[0]),
                 ("basic_interface\\collection_bg.bmp", collection, collection[0]),
                 ("COLLECTION_BG", collection, collection[0]),
                 ("collection_bg.bmp", collection, collection[0]),
                 ("Basic_Interface/Collection_BG", collection, collection[0]),
                 ("btn_ok", btn_ok, "btn_ok.bmp"),
                 ("btn_okay", [], None),
                 ("basic_interface/btn_ok", [], None)]
        for typed, listed, chosen in cases:
            with self.subTest(typed):
                self.open(self.full)
                b.set_zoom(2)  # each piece found fits in the view whole
                search = b.driver.find_element("id", "search")
                search.send_keys(typed)
                b.wait(lambda: b.listed() == listed, "the list filtered")
                self.assertEqual(b.names(".piece.match"), listed)
                no_match = b.driver.find_element("id", "no-match")
                self.assertEqual(no_match.is_displayed(), not listed)
                if not listed:
                    self.assertEqual(no_match.text, f"no piece matches '{typed}'")
                search.send_keys(Keys.ENTER)
                if chosen is None:
                    self.assertEqual(b.names(".piece.chosen"), [])
                    continue
                b.wait(lambda: b.names(".piece.chosen") == [chosen], "the first hit chosen")
                details = b.driver.find_element("id", "details")
                self.assertTrue(details.text.startswith(chosen + "\n"), details.text)
                self.assertTrue(b.js(
                    "const p = arguments[0].getBoundingClientRect();"
                    "const v = document.getElementById('view').getBoundingClientRect();"
                    "return p.left >= v.left && p.right <= v.right && p.top >= v.top &&"
                    " p.bottom <= v.bottom;", b.piece(chosen)))
                # The field keeps the keyboard, for the next name.
                self.assertEqual(b.js("return document.activeElement.id;"), "search")
        self.assert_quiet(self.full)

    def test_marks_counts_and_filter_of_pieces_still_to_paint(self):
        from selenium.webdriver.common.keys import Keys
        b = self.browser
        # A guide painted in part: btn_ok whole, btn_ok_a's top quarter, the
        # rest left as the guide drew it; and cut short by two rows, which
        # warns of collection_bg, left unpainted.
        painted = bytearray(self.guide_bytes)
        for x0, y0, w, h in ((282, 867, 42, 20), (326, 867, 42, 5)):
            for y in range(y0, y0 + h):
                for x in range(x0, x0 + w):
                    at = 54 + (H - 1 - y) * STRIDE + 3 * x
                    painted[at:at + 3] = bytes((40, 90, 160))
        template = os.path.join(WORK, "painted.bmp")
        with open(template, "wb") as f:
            f.write(bytes(painted[:-2 * STRIDE]))
        page = os.path.join(WORK, "painted.html")
        run = kit("check", template, "--map", page, "--force", code=2)
        counts = {}
        for line in run.stdout.splitlines():
            for paint in ("not painted", "partly painted"):
                if line.startswith(paint + ": "):
                    counts[paint] = int(line.split(": ")[1].split(" ")[0])
        self.open(page)
        data = b.js("return JSON.parse(document.getElementById('data').textContent).pieces;")
        paint = {p["name"]: p["paint"] for p in data}
        self.assertEqual([paint["btn_ok.bmp"], paint["btn_ok_a.bmp"], paint["btn_ok_b.bmp"]],
                         [0, 1, 2])
        unpainted = [p["name"] for p in data if p["paint"] == 2]
        partly = [p["name"] for p in data if p["paint"] == 1]
        self.assertEqual(counts, {"not painted": len(unpainted), "partly painted": len(partly)})
        # Each line of check's, as it said it, at the top.
        report = b.driver.find_element("id", "report").text
        for line in run.stdout.splitlines():
            if line.startswith(("not painted: ", "partly painted: ", "warning: ")):
                self.assertIn(line, report)
        # The marks, beside the states' colours; none on a painted piece.
        self.assertEqual(b.names(".piece.unpainted"), unpainted)
        self.assertEqual(b.names(".piece.partly"), partly)
        mark = ("const s = getComputedStyle(arguments[0], arguments[1]);"
                "return s.content === 'none' ? 'none' : s.backgroundImage.split('(')[0];")
        for name, want in (("btn_ok.bmp", "none"), ("btn_ok_a.bmp", "radial-gradient"),
                           ("btn_ok_b.bmp", "repeating-linear-gradient")):
            with self.subTest(name):
                self.assertEqual(b.js(mark, b.piece(name), "::after"), want)
                button = b.list_button(name)
                self.assertEqual(b.js(mark, button, "::before") != "none" and
                                 b.js("return getComputedStyle(arguments[0], '::before')"
                                      ".backgroundImage.split('(')[0];", button),
                                 want != "none" and want)
        # A warned piece not painted shows both.
        warned = b.names(".piece.warned")
        self.assertIn("basic_interface\\collection_bg.bmp", warned)
        collection = b.piece("basic_interface\\collection_bg.bmp")
        self.assertEqual(b.js("return getComputedStyle(arguments[0]).backgroundColor;",
                              collection), "rgba(255, 200, 0, 0.35)")
        self.assertNotEqual(b.js(mark, collection, "::after"), "none")
        # The legend tells the marks apart, in check's words.
        self.assertEqual(b.js("return Array.from(document.querySelectorAll('#marks li'),"
                              " (e) => [getComputedStyle(e.firstChild).backgroundImage"
                              ".split('(')[0], e.textContent]);"),
                         [["repeating-linear-gradient", "not painted"],
                          ["radial-gradient", "partly painted"]])
        # The details say it, on focus.
        details = b.driver.find_element("id", "details")
        for name, words in (("btn_ok_a.bmp", "partly painted"), ("btn_ok_b.bmp", "not painted")):
            b.js("arguments[0].focus();", b.piece(name))
            b.wait(lambda: details.text.startswith(name + "\n"), name + "'s details")
            self.assertEqual(details.text.split("\n")[5], words)
        b.js("arguments[0].focus();", b.piece("btn_ok.bmp"))
        b.wait(lambda: details.text.startswith("btn_ok.bmp\n"), "btn_ok's details")
        self.assertNotIn("painted", details.text)
        # The counts beside the filter, and the filter from the keyboard: only
        # the pieces still to paint, with the search too.
        self.assertEqual(b.driver.find_element("id", "paint-counts").text,
                         f"not painted: {len(unpainted)}, partly painted: {len(partly)}")
        self.assertEqual(len(b.listed()), 198)
        only = b.driver.find_element("id", "to-paint")
        only.send_keys(Keys.SPACE)
        wanted = [p["name"] for p in data if p["paint"] in (1, 2)]
        b.wait(lambda: b.listed() == wanted, "only the pieces still to paint")
        search = b.driver.find_element("id", "search")
        search.send_keys("btn_ok")
        b.wait(lambda: b.listed() == ["btn_ok_a.bmp", "btn_ok_b.bmp", "btn_ok_dis.bmp"],
               "those found still to paint")
        search.send_keys(Keys.ENTER)
        b.wait(lambda: b.names(".piece.chosen") == ["btn_ok_a.bmp"], "the first of them chosen")
        only.send_keys(Keys.SPACE)
        b.wait(lambda: b.listed() == ["btn_ok.bmp", "btn_ok_a.bmp", "btn_ok_b.bmp",
                                      "btn_ok_dis.bmp"], "every piece found")
        self.assert_quiet(page)

    def test_screenshots_show_the_template_and_the_outlines(self):
        b = self.browser
        self.open(self.full)
        # A pixel outside every piece, one inside win_msgbox and one inside
        # btn_back, near btn_back's corners, where its green outline lies.
        probes = [(425, 770), (220, 930), (320, 795)]
        for zoom in (1, 4):
            with self.subTest(zoom=zoom):
                b.set_zoom(zoom)
                # The places in view, by the view's own scrolling; the rectangle
                # read after it is where they are now.
                b.js("const v = document.getElementById('view');"
                     "v.scrollLeft = arguments[0]; v.scrollTop = arguments[1];",
                     200 * zoom, 700 * zoom)
                left, top = b.js("const i = document.getElementById('picture')"
                                 ".getBoundingClientRect(); return [i.left, i.top];")
                width, height, at = b.screenshot(f"full-{zoom}x.png")

                def shown(x, y, dx=0, dy=0):
                    sx, sy = int(left + x * zoom + dx), int(top + y * zoom + dy)
                    self.assertTrue(0 <= sx < width and 0 <= sy < height, (x, y, zoom))
                    return at(sx, sy)

                for x, y in probes:
                    for d in range(zoom):
                        self.assertEqual(shown(x, y, d, d), bmp_pixel(self.guide_bytes, x, y),
                                         (x, y, d))
                for d in range(zoom):
                    self.assertEqual(shown(282, 779, d, d), GREEN)
                    self.assertEqual(shown(323, 798, d, d), GREEN)
        self.assert_quiet(self.full)


def main():
    global KIT, WORK, FAMILY
    if len(sys.argv) != 4 or sys.argv[3] not in FONTS:
        print(__doc__)
        return 2
    KIT, WORK = sys.argv[1], sys.argv[2]
    FAMILY, package, face = FONTS[sys.argv[3]]
    tools, reason = find_tools()
    if not tools:
        print("skipped: " + reason)
        return SKIP
    if not os.path.exists(face):
        print(f"skipped: {FAMILY} not installed, no {face} (Debian package {package})")
        return SKIP
    os.makedirs(WORK, exist_ok=True)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PageInBrowser)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
