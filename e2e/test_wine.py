"""The native Windows build under Wine, on the same display set-up: real xdotool input."""

import glob
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zlib

from harness import Desktop, DesktopTestCase, LAST_FILE, make_picture, wait_until
from test_from_browser import PHOTO, PictureServer, assert_shows_photo, ink, picture_rgb
from test_kinds import (Picture, assert_asked_for_kinds_shown, assert_shows, assert_shows_kind, copy_data, kind,
                        make_pictures)
from test_practice import HEIGHT, WIDTH, assert_session_runs_and_reviews, choose_30_seconds, solid_pictures

HERE = os.path.dirname(os.path.abspath(__file__))
WIN_BUILD = os.environ.get("VELLORA_WIN_BUILD", os.path.join(HERE, "..", "build-win"))
CJK_FONT = "wqy-microhei.ttc,WenQuanYi Micro Hei"


def noise_jpeg(path, width, height, colour):
    """A photo-sized JPEG with detail on every pixel, red or blue all over."""
    make = subprocess.Popen(["cjpeg", "-quality", "90", "-outfile", path], stdin=subprocess.PIPE)
    high = bytes(160 + b % 96 for b in range(256))
    low = bytes(b % 64 for b in range(256))
    first, last = (high, low) if colour == "red" else (low, high)
    make.stdin.write(b"P6 %d %d 255\n" % (width, height))
    row = bytearray(3 * width)
    for _ in range(height):
        row[0::3] = os.urandom(width).translate(first)
        row[1::3] = os.urandom(width).translate(low)
        row[2::3] = os.urandom(width).translate(last)
        make.stdin.write(row)
    make.stdin.close()
    make.wait(timeout=120)
    return path


def windows_path(path):
    """Wine shows the Linux file system as drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Bands of a picture, 100 pixels each, in colours far enough apart to tell after JPEG.
BAND = 100
BAND_COLOURS = [(r, g, b) for r in (0, 128, 255) for g in (0, 128, 255) for b in (0, 128, 255)][1:]
PICTURE_GREY = (96, 96, 96)  # a picture box's background


def banded_jpeg(path, width, height, across):
    """Bands BAND pixels wide, side by side across the picture or one under the other."""
    count = -(-(width if across else height) // BAND)
    tiles = [f"xc:rgb{BAND_COLOURS[i % len(BAND_COLOURS)]}".replace(" ", "") for i in range(count)]
    size = f"{BAND}x{height}" if across else f"{width}x{BAND}"
    subprocess.run(["convert", "-size", size, *tiles, "+append" if across else "-append",
                    "-crop", f"{width}x{height}+0+0", "-quality", "95", path], check=True)
    return path


def band_shown(shot, x, y, band):
    """The screen pixel at x, y is the band's colour, within what JPEG changes."""
    return all(abs(a - b) <= 48 for a, b in zip(Desktop.pixel(shot, x, y), BAND_COLOURS[band % len(BAND_COLOURS)]))


def bands_shown(shot, points, along):
    """At each screen point, the band the picture shows there: along(x, y) is the picture's
    coordinate across the bands, or None where it lies too near a band's edge to tell."""
    for x, y in points:
        at = along(x, y)
        if at is not None and not band_shown(shot, x, y, int(at // BAND)):
            return False
    return True


def clear_of_edges(at, margin):
    """The coordinate where it lies at least margin from a band's edge, else None."""
    return at if margin <= at % BAND <= BAND - margin else None


def rgba_png(path, width, height, pixel):
    """A PNG with the colours pixel(x, y) gives, as RGBA: a fully transparent pixel keeps its colour."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    chunk = lambda kind, data: (len(data).to_bytes(4, "big") + kind + data +
                                zlib.crc32(kind + data).to_bytes(4, "big"))
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 6, 0, 0, 0])
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                chunk(b"IEND", b""))
    return path


def over_grey(colour, alpha):
    """A colour with its alpha (0 to 1) over the picture box's grey."""
    return tuple(alpha * c + (1 - alpha) * g for c, g in zip(colour, PICTURE_GREY))


def off_the_mix(pixel, a, b):
    """How far a pixel lies from every mix of colours a and b."""
    ab = [q - p for p, q in zip(a, b)]
    length = sum(d * d for d in ab)
    t = max(0.0, min(1.0, sum((c - p) * d for c, p, d in zip(pixel, a, ab)) / length)) if length else 0.0
    return max(abs(c - (p + t * d)) for c, p, d in zip(pixel, a, ab))


class WineProgram:
    def __init__(self, case, last_path, args=(), env=None):
        self.case = case
        self.folder = tempfile.mkdtemp(prefix="vellora-wine-")
        self.exe = os.path.join(self.folder, "vellora.exe")
        shutil.copy2(os.path.join(WIN_BUILD, "vellora.exe"), self.exe)
        with open(os.path.join(self.folder, LAST_FILE), "wb") as f:
            f.write(windows_path(last_path).encode("utf-8"))
        self.process = subprocess.Popen(["wine", self.exe, *args], env=dict(case.wine_env, **(env or {})), cwd=self.folder,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


class WinePrefixCase(DesktopTestCase):
    """A Wine prefix of the class's own on the class's display; Wine's DPI when log_pixels is set."""

    log_pixels = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = tempfile.mkdtemp(prefix="vellora-wineprefix-")
        cls.wine_env = dict(cls.desktop.env, WINEPREFIX=cls.prefix, WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run(["wineboot", "-i"], env=cls.wine_env, check=True, timeout=600,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine's default fonts have no Chinese: link them to a CJK font of the system.
        for face in ("Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif"):
            cls.set_registry([r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink",
                              "/v", face, "/t", "REG_MULTI_SZ", "/d", CJK_FONT])
        if cls.log_pixels:
            cls.set_registry([r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                              "/d", str(cls.log_pixels)])
        subprocess.run(["wineserver", "-w"], env=cls.wine_env, timeout=120)

    @classmethod
    def set_registry(cls, value):
        """`wine reg add`, tried again as run_settled tries."""
        cls.run_settled(["wine", "reg", "add", *value, "/f"])

    @classmethod
    def run_settled(cls, argv):
        """A Wine command that changes the registry; a prefix still settling (after wineboot, or
        on a loaded machine while another program's registry writes are flushed) now and then
        refuses one, so it is tried again once Wine's server is idle. The command must be one
        that can run twice."""
        for _ in range(3):
            done = subprocess.run(argv, env=cls.wine_env, timeout=120, capture_output=True)
            if done.returncode == 0:
                return done
            subprocess.run(["wineserver", "-w"], env=cls.wine_env, timeout=120)
        raise RuntimeError(f"{' '.join(argv)} failed three times: {done.stdout[-500:]!r} {done.stderr[-500:]!r}")

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.wine_env, timeout=60)
        shutil.rmtree(cls.prefix, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.programs = []
        self.beneath = None

    def program_ids(self):
        return super().program_ids() + [p.process.pid for p in self.programs if p.process.poll() is None]

    def tearDown(self):
        for program in self.programs:
            program.close()
        if self.beneath:
            self.beneath.kill()
            self.beneath.wait(timeout=10)
        super().tearDown()

    def start(self, width=400, height=300, path=None, args=(), size_title="原图大小：", env=None):
        path = path or self.picture("wine.png", width, height, draw="xc:white")
        program = WineProgram(self, path, args, env)
        self.programs.append(program)
        window = wait_until(lambda: self.desktop.find(r"^Vellora －"), timeout=120,
                            what="the picture window under Wine")[-1]
        self.assertGeometry(window, (50, 50, width, height), timeout=30)
        self.assertEqual(self.desktop.prop(window, "_NET_WM_NAME"),
                         f'"Vellora －  {size_title}{width}  ×{height}"')
        return program, window

    def end_programs(self):
        """Ends the programs this test started, and waits until their windows are gone."""
        for program in self.programs:
            program.close()
        self.programs.clear()
        wait_until(lambda: not self.desktop.find(r"^Vellora"), timeout=60, what="the program's windows gone")

    def picture_window(self, path):
        """The picture window showing the picture, and where it first stands (where the window
        manager put it, which may be elsewhere than the program asked)."""
        self.programs.append(WineProgram(self, path))
        window = wait_until(lambda: self.desktop.find(r"^Vellora －"), timeout=120,
                            what="the picture window under Wine")[-1]
        self.desktop.caught_up(self.programs[-1].process.pid)
        return window, self.desktop.geometry(window)[:2]

    def drag(self, start, by):
        """A left drag on the picture from start, by (dx, dy): it moves the window as much."""
        self.desktop.xdotool("mousemove", *start)
        self.desktop.xdotool("mousedown", 1)
        for step in range(1, 11):
            self.desktop.xdotool("mousemove", start[0] + by[0] * step // 10, start[1] + by[1] * step // 10)
            time.sleep(0.05)
        self.desktop.xdotool("mouseup", 1)

    def wait_for_bands(self, points, along, what):
        wait_until(lambda: bands_shown(self.desktop.pixels("wine-bands"), points, along), timeout=60, what=what)

    def focus(self, window=None):
        """A click on the picture: once the window manager has made it the active window, the
        keys typed next go to it."""
        window = window or wait_until(lambda: self.desktop.find(r"^Vellora －"), timeout=60,
                                      what="the picture window under Wine")[-1]
        self.desktop.xdotool("mousemove", 200, 200)
        self.desktop.xdotool("click", 1)
        wait_until(lambda: self.desktop.active_window() == window, timeout=30,
                   what="the picture the active window")

    def help_window(self):
        self.desktop.key("F2")
        return wait_until(lambda: self.desktop.find(r"^帮助信息$"), timeout=60,
                          what="the help window")[-1]

    def menu(self):
        """The popup menu Wine shows for the program: a window of the program with no title."""
        for window in self.desktop.run(["xdotool", "search", "--onlyvisible", "--class", r"^vellora\.exe$"],
                                       check=False).stdout.split():
            if self.desktop.prop(int(window), "_NET_WM_NAME") in (None, "", '""'):
                return int(window)
        return None

    def open_menu(self, x, y):
        """A right-click at x, y, and the menu it opens once Wine shows it: keys typed then go to
        the menu."""
        self.desktop.click(x, y, button=3)
        return wait_until(self.menu, timeout=30, what="the menu under Wine")

    def window_beneath(self):
        self.beneath = subprocess.Popen(
            ["wine", os.path.join(WIN_BUILD, "win_click_logger.exe"), "0", "0", "700", "600"],
            env=self.wine_env, stdout=subprocess.PIPE, text=True, bufsize=1)
        if not self.beneath.stdout.readline().startswith("ready"):
            raise RuntimeError("the Windows click logger did not start")
        os.set_blocking(self.beneath.stdout.fileno(), False)
        # Wine maps the window a while after it is made: a click before that would reach nothing.
        return wait_until(lambda: self.desktop.find(r"^beneath$"), timeout=60,
                          what="the window beneath under Wine")[-1]

    def clicks_beneath(self):
        lines = []
        while True:
            line = self.beneath.stdout.readline()
            if not line:
                return lines
            lines.append(line.strip())

    def brief_line(self, left, top):
        """The yellow ink where the brief line shows, in the picture's top left corner. Only that
        part of the screen is taken, in a moment even on a loaded machine: a line shows for two
        seconds, and a look that takes longer may never see it."""
        raw = subprocess.run(["import", "-window", "root", "-crop", f"220x24+{left}+{top}", "-depth", "8", "rgb:-"],
                             env=self.desktop.env, capture_output=True, check=True, timeout=60).stdout
        return ink(raw, 220, 24, lambda p: p[0] > 110 and p[1] > 110 and p[2] < 110)

    def wait_for_click_beneath(self, x, y):
        """Until the window beneath tells of the click at x, y (it lies at 0, 0)."""
        said = []
        wait_until(lambda: said.extend(self.clicks_beneath()) or f"click {x} {y}" in said, timeout=30,
                   what=f"the click at {x}, {y} on the window beneath")


class WindowsBuild(WinePrefixCase):
    def shows_sharp(self, colour):
        """A 64 x 64 block of the screen is the colour and shows the photo's own fine detail (the
        mean difference between neighbours), not a preview stretched from a reduced copy."""
        raw = subprocess.run(["import", "-window", "root", "-crop", "64x64+100+100", "-depth", "8", "rgb:-"],
                             env=self.desktop.env, capture_output=True).stdout
        if len(raw) < 64 * 64 * 3:
            return False
        mean = [sum(raw[k::3]) / (64 * 64) for k in range(3)]
        detail = sum(abs(raw[i] - raw[i + 3]) for i in range(0, len(raw) - 3)) / (len(raw) - 3)
        red, blue = mean[0] > 150 and mean[2] < 100, mean[2] > 150 and mean[0] < 100
        return (red if colour == "red" else blue) and mean[1] < 100 and detail > 8

    def test_a_24_megapixel_photo_opens_sharp_and_an_arrow_step_shows_the_next_one_sharp(self):
        folder = tempfile.mkdtemp(prefix="photos-", dir=self.pictures)
        first = noise_jpeg(os.path.join(folder, "a.jpg"), 6000, 4000, "red")
        noise_jpeg(os.path.join(folder, "b.jpg"), 6000, 4000, "blue")
        self.programs.append(WineProgram(self, first))
        wait_until(lambda: self.shows_sharp("red"), timeout=120, what="the photo drawn sharp")
        self.focus()
        time.sleep(2.0)  # its neighbour read ahead, or still being read: the step takes either
        self.desktop.key("Right")
        wait_until(lambda: self.shows_sharp("blue"), timeout=120, what="the next photo drawn sharp")

    def test_a_picture_larger_than_the_screen_keeps_its_scale_through_a_pan_and_a_wheel_step(self):
        path = banded_jpeg(os.path.join(self.pictures, "wine-large.jpg"), 1600, 1200, across=True)
        _, (left, top) = self.picture_window(path)
        width, height = self.screen
        points = [(x, y) for x in range(5, width, 37) for y in (10, height // 2, height - 10)]
        # Dragged up and left, the window covers the whole screen; a wheel step then makes it 80
        # pixels wider, the picture with it.
        self.drag((600, 400), (-300, -200))
        left, top = left - 300, top - 200
        for shown_width in (1600, 1680):
            with self.subTest(shown_width=shown_width):
                if shown_width != 1600:
                    self.desktop.xdotool("click", 5)
                scale = shown_width / 1600
                self.wait_for_bands(points, lambda x, y: clear_of_edges((x - left) / scale, 8),
                                    f"the picture's bands at {shown_width} pixels wide")

    def test_transparent_pixels_stretched_blend_over_the_box_as_on_x11(self):
        """A step of the wheel stretches the picture: its edges between transparent and coloured
        pixels blend the colour over the box's grey, untinted by the transparent pixels' own
        colour (white in the PNG, black as the GIF decodes), as browsers and the X11 face show."""
        red = (255, 0, 0)
        png = rgba_png(os.path.join(self.pictures, "wine-edges.png"), 400, 300,
                       lambda x, y: (255, 255, 255, 0) if x < 200 else (255, 0, 0, 255 if y < 150 else 128))
        frame = rgba_png(os.path.join(self.pictures, "wine-edges-frame.png"), 400, 300,
                         lambda x, y: (0, 0, 0, 0) if x < 200 else (255, 0, 0, 255))
        gif = os.path.join(self.pictures, "wine-edges.gif")
        subprocess.run(["convert", "-delay", "30", "-dispose", "background", frame, frame, "-loop", "0", gif],
                       check=True)
        for name, path, halves in (("PNG", png, (1.0, 128 / 255)), ("animated GIF", gif, (1.0, 1.0))):
            with self.subTest(picture=name):
                program, window = self.start(400, 300, path=path)
                try:
                    self.focus(window)
                    self.desktop.xdotool("click", 5)
                    self.assertGeometry(window, (50, 50, 480, 360), timeout=30)
                    for row, alpha in zip((50 + 90, 50 + 270), halves):
                        self.wait_for_edge_blended(row, over_grey(red, alpha), name)
                finally:
                    program.close()
                    wait_until(lambda: not self.desktop.find(r"^Vellora －"), timeout=60, what="the picture closed")

    def wait_for_edge_blended(self, row, far, name):
        """On the screen row, the stretched picture's left half (x < 240) is the box's grey, its
        right half the colour far, and every pixel of the edge between them a mix of the two."""
        def blended():
            shot = self.desktop.pixels("wine-edges")
            edge = [Desktop.pixel(shot, x, row) for x in range(50 + 240 - 10, 50 + 240 + 10)]
            return (all(off_the_mix(p, PICTURE_GREY, far) <= 8 for p in edge) and
                    off_the_mix(Desktop.pixel(shot, 50 + 100, row), PICTURE_GREY, PICTURE_GREY) <= 2 and
                    off_the_mix(Desktop.pixel(shot, 50 + 380, row), far, far) <= 2)
        wait_until(blended, timeout=60, what=f"the {name}'s edge at row {row} blended over the grey")

    def test_behaviour_tests_pass_under_wine(self):
        run = subprocess.run(["wine", os.path.join(WIN_BUILD, "vellora_tests.exe")],
                             env=self.wine_env, capture_output=True, text=True, timeout=1200)
        self.assertEqual(run.returncode, 0, run.stdout[-4000:])
        self.assertIn("[  PASSED  ]", run.stdout)

    def test_start_wheel_opacity_click_through_red_dot_and_quit(self):
        self.window_beneath()
        program, window = self.start()
        self.focus(window)
        self.assertEqual(self.clicks_beneath(), [])   # the picture took that click

        self.desktop.xdotool("click", 5)               # the wheel toward the user: 80 wider
        self.assertGeometry(window, (50, 50, 480, 360), timeout=30)

        self.desktop.key("5")
        wait_until(lambda: self.desktop.opacity(window) == 125 * 0x01010101, timeout=30,
                   what="opacity 125 on the X window")

        self.desktop.key("c")
        marker = wait_until(lambda: self.desktop.find(r"^Vellora$"), timeout=30,
                            what="the red dot")[-1]
        self.desktop.click(300, 300)
        self.wait_for_click_beneath(300, 300)
        self.assertTrue(self.desktop.geometry(window)[4])
        self.desktop.screenshot("wine-click-through")

        # Esc on the picture window closes it: the red dot stays, 15 × 15.
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.find(r"^Vellora －"), timeout=30,
                   what="the picture window closed")
        marker = wait_until(lambda: self.desktop.find(r"^Vellora$"), timeout=30,
                            what="the red dot")[-1]
        self.assertEqual(self.desktop.geometry(marker)[2:4], (15, 15))
        self.desktop.screenshot("wine-red-dot")

        # "完全退出" from the dot's menu: the third item offered.
        left, top = self.desktop.geometry(marker)[:2]
        self.open_menu(left + 7, top + 7)
        self.desktop.screenshot("wine-red-dot-menu")
        self.desktop.key("Down", "Down", "Down", "Return")
        self.assertEqual(program.process.wait(timeout=60), 0)

    def test_a_30_second_session_moves_on_by_itself_and_ends_in_a_review(self):
        folder = tempfile.mkdtemp(prefix="practice-", dir=self.pictures)
        solid_pictures(folder)
        _, window = self.start(WIDTH, HEIGHT, path=os.path.join(folder, "red.jpg"))
        self.focus(window)
        choose_30_seconds(self.desktop, (50 + WIDTH // 2, 50 + HEIGHT // 2),
                          menu_shown=lambda: wait_until(self.menu, timeout=30, what="the menu under Wine"))
        assert_session_runs_and_reviews(self, "red.jpg")

    def test_a_registered_hot_key_switches_click_through_from_another_window(self):
        beneath = self.window_beneath()
        _, window = self.start()
        self.desktop.click(600, 500)  # the window beneath takes the keyboard
        self.wait_for_click_beneath(600, 500)
        wait_until(lambda: self.desktop.active_window() == beneath, timeout=30,
                   what="the window beneath the active window")
        self.desktop.key("ctrl+alt+c")
        # Click-through shows the red dot once the picture lets clicks through.
        wait_until(lambda: self.desktop.find(r"^Vellora$"), timeout=30, what="the red dot")
        self.desktop.click(300, 200)
        self.wait_for_click_beneath(300, 200)
        self.assertTrue(self.desktop.geometry(window)[4], "the picture still shows")

    def test_held_s_shows_the_loupe_and_a_click_copies_the_colour(self):
        _, window = self.start(400, 300, path=self.picture("grey.png", 400, 300, draw="xc:gray60"))
        self.focus(window)
        self.desktop.xdotool("mousemove", 300, 250)
        self.desktop.xdotool("keydown", "s")
        loupe = wait_until(lambda: self.desktop.find(r"^取色$"), timeout=30, what="the loupe under Wine")[-1]
        wait_until(lambda: self.desktop.geometry(loupe)[:2] == (300 + 24, 250 + 24), timeout=30,
                   what="the loupe beside the pointer")
        self.desktop.xdotool("click", 1)
        self.desktop.xdotool("keyup", "s")

        def clipboard():
            # Wine answers for the clipboard; one that is slow to is asked again.
            try:
                return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.desktop.env,
                                      capture_output=True, text=True, timeout=20).stdout.strip()
            except subprocess.TimeoutExpired:
                return None

        wait_until(lambda: clipboard() == "#999999", timeout=60, what="#999999 on the clipboard")
        wait_until(lambda: not self.desktop.find(r"^取色$"), timeout=30, what="the loupe gone")
        self.assertGeometry(window, (50, 50, 400, 300))

    def test_help_window_shows_the_chinese_texts(self):
        program, window = self.start(300, 200)
        self.focus(window)
        help_window = self.help_window()
        left, top, _, height, _ = self.desktop.geometry(help_window)
        self.assertEqual(height, 176)
        self.desktop.click(left + 150, top + 133)
        wait_until(lambda: self.desktop.geometry(help_window)[3] == 431, timeout=30,
                   what="the instructions open")
        self.desktop.screenshot("wine-help")

    def test_the_interface_speaks_english_when_chosen(self):
        # The choice is kept in the prefix's settings file; the tests after this one start in Chinese.
        settings = os.path.join(self.wine_env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                                "Vellora", "settings.ini")
        self.addCleanup(lambda: [os.remove(path) for path in glob.glob(settings)])
        program, window = self.start(300, 200, args=("--lang", "en"), size_title="Own size: ")
        self.focus(window)
        self.desktop.key("F2")
        help_window = wait_until(lambda: self.desktop.find(r"^Help$"), timeout=60, what="the help window in English")[-1]
        self.assertEqual(self.desktop.geometry(help_window)[2:4], (326, 176))
        self.desktop.screenshot("wine-help-english")

    def test_a_move_from_outside_is_kept_by_the_next_wheel_step(self):
        program, window = self.start()
        self.focus(window)
        # The program has seen where its window was placed: a move before that is taken for the
        # window manager still placing it.
        self.desktop.caught_up(program.process.pid)
        self.desktop.xdotool("windowmove", window, 200, 150)
        self.assertGeometry(window, (200, 150, 400, 300), timeout=30)
        self.desktop.xdotool("mousemove", 300, 300)
        self.desktop.xdotool("click", 5)               # 80 wider, from where the window now is
        self.assertGeometry(window, (200, 150, 480, 360), timeout=30)

    def test_a_picture_given_on_the_command_line_is_shown_instead_of_the_last(self):
        given = self.picture("wine-given.png", 320, 240, draw="xc:white")
        self.start(width=320, height=240, path=self.picture("wine-last.png", 400, 300, draw="xc:white"),
                   args=[windows_path(given)])

    def test_files_dropped_from_an_x_file_manager_open_the_first_picture(self):
        _, window = self.start()
        dropped = self.picture("wine-dropped.png", 260, 200, draw="xc:white")
        self.drag_files([dropped], to=(160, 150), settle=0.5)
        self.assertGeometry(window, (50, 50, 260, 200), timeout=60)

    def test_picture_data_pasted_from_an_x_program_is_kept_and_shown(self):
        program, window = self.start()
        copied = self.picture("wine-copied.png", 240, 180, draw="xc:white")
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", copied],
                                 env=self.desktop.env)
        owner.wait(timeout=10)
        self.focus(window)
        self.desktop.key("ctrl+v")
        self.assertGeometry(window, (50, 50, 240, 180), timeout=60)

    def test_each_kind_given_on_the_command_line_shows_the_pixels_it_shows_on_x11(self):
        before = self.picture("wine-kinds-before.png", 400, 300, draw="xc:white")
        for picture in make_pictures(tempfile.mkdtemp(prefix="kinds-", dir=self.pictures)).values():
            with self.subTest(kind=picture.kind.name):
                self.end_programs()
                _, window = self.start(*picture.size, path=before, args=[windows_path(picture.path)])
                assert_shows_kind(self, window, picture, "wine-kinds-command-line")

    def test_a_png_and_a_webp_dropped_or_pasted_from_x_programs_show(self):
        folder = tempfile.mkdtemp(prefix="kinds-", dir=self.pictures)
        for name in ("PNG with partial alpha", "WebP lossy with alpha"):
            picture = Picture(os.path.join(folder, "given" + kind(name).ending), kind(name))
            with self.subTest(kind=name, by="a drop"):
                self.end_programs()
                _, window = self.start()
                self.drag_files([picture.path], to=(160, 150), settle=0.5)
                assert_shows(self, window, picture, "wine-kinds-dropped")
            with self.subTest(kind=name, by="a paste"):
                self.end_programs()
                _, window = self.start()
                copy_data(self.desktop, picture.kind.mime, picture.path)
                self.focus(window)
                self.desktop.key("ctrl+v")
                assert_shows(self, window, picture, "wine-kinds-pasted")

    def test_a_webp_fetched_through_winhttp_is_asked_for_kept_and_shown(self):
        picture = Picture(os.path.join(self.pictures, "wine-served.webp"), kind("WebP lossless with alpha"))
        server = PictureServer(picture.path)
        self.addCleanup(server.stop)
        server.serve("/kinds/picture.webp", picture.read(), "image/webp")
        pasted = os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local", "Vellora", "pasted",
                              "pasted-*")
        earlier = set(glob.glob(pasted))
        _, window = self.start()
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                 stdin=subprocess.PIPE, env=self.desktop.env)
        owner.communicate(server.url("/kinds/picture.webp").encode(), timeout=10)
        self.focus(window)
        self.desktop.key("ctrl+v")
        assert_shows(self, window, picture, "wine-kinds-fetched")
        assert_asked_for_kinds_shown(self, server, "/kinds/picture.webp")
        kept = sorted(set(glob.glob(pasted)) - earlier)
        self.assertEqual(len(kept), 1, kept)
        self.assertTrue(kept[0].endswith("-picture.webp"), kept)
        with open(kept[0], "rb") as f:
            self.assertTrue(f.read() == picture.read(), "the kept picture differs from the one served")

    def test_an_image_address_pasted_as_text_is_fetched_through_winhttp(self):
        photo = make_picture(os.path.join(self.pictures, "wine-served.jpg"), *PHOTO, draw="plasma:fractal")
        server = PictureServer(photo)
        self.addCleanup(server.stop)
        pasted = os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local", "Vellora", "pasted",
                              "pasted-*")
        earlier = set(glob.glob(pasted))
        _, window = self.start()
        # Plain text on the X clipboard: Wine gives it to the program as CF_UNICODETEXT.
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                 stdin=subprocess.PIPE, env=self.desktop.env)
        owner.communicate(server.url("/moved.jpg").encode(), timeout=10)
        self.focus(window)
        self.desktop.key("ctrl+v")
        assert_shows_photo(self, window, picture_rgb(photo), "wine-fetched", timeout=60)
        self.assertEqual(server.requested("/moved.jpg"), 1)
        self.assertEqual(server.requested("/photo.jpg"), 1)
        # Kept byte for byte in %LOCALAPPDATA%\Vellora\pasted, named as on Linux by where the
        # redirect led.
        kept = sorted(set(glob.glob(pasted)) - earlier)
        self.assertEqual(len(kept), 1, kept)
        with open(kept[0], "rb") as f:
            self.assertEqual(f.read(), server.photo)
        self.assertRegex(os.path.basename(kept[0]), r"^pasted-\d{8}-\d{6}-\d{3}-photo\.jpg$",
                         "named by the address asked, not by where its redirect led")

    def test_a_server_that_never_answers_ends_the_fetch_with_a_line_and_nothing_changed(self):
        server = PictureServer(make_picture(os.path.join(self.pictures, "wine-unsent.jpg"), *PHOTO))
        self.addCleanup(server.stop)
        _, window = self.start(env={"VELLORA_TEST_DOWNLOAD_TIMEOUTS": "1500,4000"})
        before = self.desktop.geometry(window)[:4]
        yellow = lambda: self.brief_line(*before[:2])
        self.assertFalse(yellow())
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                 stdin=subprocess.PIPE, env=self.desktop.env)
        owner.communicate(server.url("/stall.jpg").encode(), timeout=10)
        self.focus(window)
        self.desktop.key("ctrl+v")
        wait_until(yellow, timeout=60, what="the line saying the fetch timed out")
        self.assertEqual(self.desktop.geometry(window)[:4], before)
        wait_until(lambda: not yellow(), timeout=30, what="the line gone again")
        self.assertEqual(server.requested("/stall.jpg"), 1)

    def test_headers_over_64_kib_or_compressed_bytes_end_the_fetch_with_a_line_at_once(self):
        server = PictureServer(make_picture(os.path.join(self.pictures, "wine-refused.jpg"), *PHOTO))
        self.addCleanup(server.stop)
        _, window = self.start()  # with the program's own timeouts: 10 s to answer, 60 s in all
        before = self.desktop.geometry(window)[:4]
        yellow = lambda: self.brief_line(*before[:2])
        for path in ("/headers.jpg", "/wide-headers.jpg", "/gzip.jpg"):
            with self.subTest(path=path):
                wait_until(lambda: not yellow(), timeout=30, what="no line before the paste")
                owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                         stdin=subprocess.PIPE, env=self.desktop.env)
                owner.communicate(server.url(path).encode(), timeout=10)
                self.focus(window)
                self.desktop.key("ctrl+v")
                # Well within the 60 s a fetch may run in all: a line that came only then was not at once.
                wait_until(yellow, timeout=40, what=f"the line saying why {path} failed")
                self.assertEqual(self.desktop.geometry(window)[:4], before)
                self.assertEqual(server.asked_encodings(path), ["identity"])

    def test_open_with_is_offered_for_the_current_user_and_taken_back(self):
        script = os.path.join(HERE, "..", "packaging", "open-with-vellora.cmd")
        folder = tempfile.mkdtemp(prefix="vellora-wine-open-with-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.copy2(script, folder)
        key = r"HKCU\Software\Classes\Applications\vellora.exe"

        def query(subkey):
            return subprocess.run(["wine", "reg", "query", key + subkey], env=self.wine_env,
                                  capture_output=True, text=True, timeout=120)

        self.run_settled(["wine", "cmd", "/c", windows_path(os.path.join(folder, "open-with-vellora.cmd"))])
        command = query(r"\shell\open\command").stdout
        self.assertIn(windows_path(os.path.join(folder, "vellora.exe")) + '" "%1"', command)
        self.assertIn(".jpg", query(r"\SupportedTypes").stdout)
        self.run_settled(["wine", "cmd", "/c", windows_path(os.path.join(folder, "open-with-vellora.cmd")), "remove"])
        self.assertNotEqual(query("").returncode, 0)

    def test_the_end_of_the_session_remembers_the_picture_and_ends_with_code_0(self):
        folder = os.path.join(self.pictures, "session")
        os.makedirs(folder, exist_ok=True)
        first = self.picture("session/a.jpg", 400, 300)
        second = self.picture("session/b.jpg", 400, 200)
        program, window = self.start(path=first)
        self.focus(window)
        self.desktop.key("Right")                      # the folder's next picture
        self.assertGeometry(window, (50, 50, 400, 200), timeout=30)
        # Wine ends its session as logging off does: WM_QUERYENDSESSION, then WM_ENDSESSION.
        subprocess.run(["wineboot", "--end-session"], env=self.wine_env, check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(program.process.wait(timeout=60), 0)
        with open(os.path.join(program.folder, LAST_FILE), "rb") as f:
            self.assertEqual(f.read().decode("utf-8"), windows_path(second))


class WindowsBuildOnAScreenOddlyHigh(WinePrefixCase):
    """A screen whose height is no multiple of 32: Wine keeps a window's pixels in whole blocks of
    32 rows, so the rows of a block that reach past the screen's bottom are kept, unseen, until a
    move brings them on the screen."""

    screen = (1280, 1000)

    def test_a_picture_taller_than_the_screen_shows_its_own_rows_down_to_the_screen_s_last(self):
        path = banded_jpeg(os.path.join(self.pictures, "wine-tall.jpg"), 600, 2000, across=False)
        _, (left, top) = self.picture_window(path)
        height = self.screen[1]
        bottom = [(left + x, y) for x in (20, 300, 580) for y in range(height - 60, height)]
        # Dragged up a little, then far: the rows that come on the screen are drawn.
        moved = 0
        for by in (0, -20, -580):
            moved += by
            with self.subTest(moved_up_by=-moved):
                if by:
                    self.drag((left + 300, 600), (0, by))
                self.wait_for_bands(bottom, lambda x, y: clear_of_edges(y - top - moved, 6),
                                    "the picture's own rows on the screen's last rows")


class WindowsBuildAtDoubleDpi(WinePrefixCase):
    """Wine at 192 dpi: pictures keep one pixel per screen pixel, texts and the help window double."""

    log_pixels = 192
    help_layout = (326, 176)          # the help window's own size, at 96 dpi
    help_opened_height = 431
    name_label = (142, 25, 141, 24)   # "电脑手绘Vellora v1.83" in the help window, at 96 dpi
    font_pixels = 12                  # the texts' height at 96 dpi

    def test_pictures_keep_their_pixels(self):
        _, window = self.start(640, 480)
        self.focus(window)
        self.desktop.xdotool("click", 5)               # one wheel step: 80 picture pixels wider
        self.assertGeometry(window, (50, 50, 720, 540), timeout=30)

    def test_the_help_window_and_its_texts_double(self):
        _, window = self.start(300, 200)
        self.focus(window)
        help_window = self.help_window()
        width, height = self.help_layout
        self.assertGeometry(help_window, (50, 50, 2 * width, 2 * height), timeout=30)
        self.assertGreater(self.ink_height(help_window, *self.name_label), 1.5 * self.font_pixels)
        self.desktop.screenshot("wine-help-192dpi")

        # Moved from outside, it keeps its doubled size; the button lies where the doubled
        # layout puts it, and the opened instructions double too.
        self.desktop.xdotool("windowmove", help_window, 300, 100)
        self.assertGeometry(help_window, (300, 100, 2 * width, 2 * height), timeout=30)
        self.desktop.click(300 + 2 * 150, 100 + 2 * 133)
        self.assertGeometry(help_window, (300, 100, 2 * width, 2 * self.help_opened_height),
                            timeout=30)

    def ink_height(self, window, left, top, width, height):
        """The shown text's height: from the first to the last row of the doubled rectangle
        that holds dark pixels."""
        x0, y0 = self.desktop.geometry(window)[:2]
        shot = self.desktop.pixels("wine-help-192dpi-text")
        rows = [y for y in range(2 * top, 2 * (top + height))
                if any(sum(self.desktop.pixel(shot, x0 + x, y0 + y)) < 200
                       for x in range(2 * left, 2 * (left + width)))]
        return rows[-1] - rows[0] + 1 if rows else 0


if __name__ == "__main__":
    unittest.main()
