"""Every kind of picture the program decodes, however it comes: given on the command line, a file
dropped on the picture, picture data pasted and an address fetched, each shown at its own size
with its own pixels, see-through ones over the picture box's grey; a kind it cannot show ends a
fetch with a line naming it; and the arrow keys step through a folder's kinds."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from collections import namedtuple

from harness import DesktopTestCase, make_picture, wait_until
from test_from_browser import DIRECT, FAILURES, PictureServer, TextLook, ink

GREY = (96, 96, 96)            # the picture box's background (kPictureGrey in src/ui/definitions.cpp)
SIZE = (240, 160)              # as every picture here shows
BEFORE = (300, 200)            # the picture shown before another comes

# Six blocks, three across and two down, each of a colour (red, green, blue, alpha).
OPAQUE = ((220, 30, 30, 255), (30, 200, 60, 255), (40, 60, 220, 255),
          (250, 220, 40, 255), (235, 235, 235, 255), (20, 20, 20, 255))
SEE_THROUGH = ((220, 30, 30, 255), (30, 200, 60, 255), (40, 60, 220, 255),
               (250, 220, 40, 128), (255, 255, 255, 0), (20, 20, 20, 192))
# An animation's second frame covers the first column alone: the rest shows the first frame's.
SECOND_FRAME = ((40, 60, 220, 255),) + OPAQUE[1:3] + ((20, 20, 20, 255),) + OPAQUE[4:]

# How ImageMagick writes each kind: its options and format, and how far a pixel shown may be from
# its colour. A turned TIFF is stored a quarter turn to the left, its Orientation tag (6) telling
# to turn it right again to show it upright. An animation's frames each show FRAME_DELAY.
FRAME_DELAY = 50               # hundredths of a second
Kind = namedtuple("Kind", "name ending mime frames options format tolerance")
KINDS = (
    Kind("PNG with partial alpha", ".png", "image/png", (SEE_THROUGH,), (), "PNG32", 3),
    Kind("WebP lossy", ".webp", "image/webp", (OPAQUE,), ("-quality", "85"), "WEBP", 16),
    Kind("WebP lossy with alpha", ".webp", "image/webp", (SEE_THROUGH,), ("-quality", "85"), "WEBP", 16),
    Kind("WebP lossless with alpha", ".webp", "image/webp", (SEE_THROUGH,),
         ("-define", "webp:lossless=true"), "WEBP", 3),
    Kind("GIF", ".gif", "image/gif", (OPAQUE,), (), "GIF", 3),
    Kind("animated GIF", ".gif", "image/gif", (OPAQUE, SECOND_FRAME), (), "GIF", 3),
    Kind("TIFF RGB LZW in strips", ".tif", "image/tiff", (OPAQUE,),
         ("-alpha", "off", "-compress", "lzw", "-define", "tiff:rows-per-strip=16"), "TIFF", 3),
    Kind("TIFF turned by Orientation 6", ".tif", "image/tiff", (OPAQUE,),
         ("-alpha", "off", "-compress", "lzw", "-rotate", "-90", "-orient", "RightTop"), "TIFF", 3),
    Kind("BMP", ".bmp", "image/bmp", (OPAQUE,), ("-alpha", "off", "-type", "TrueColor"), "BMP3", 3),
    Kind("JPEG", ".jpg", "image/jpeg", (OPAQUE,), ("-quality", "92"), "JPEG", 16),
)
# A fetched kind the program does not decode: the line it ends with.
UNSHOWN = {"AVIF": "下载失败：AVIF 图片无法显示", "HEIC": "下载失败：HEIC 图片无法显示"}


def as_drawn(line):
    """The line in words of one script each: the kind's name is drawn in the Latin font, not in
    the Chinese one of the word it follows, and read as a word of its own."""
    return re.sub(r"(?<=[^\x00-\x7f])(?=[A-Za-z0-9])|(?<=[A-Za-z0-9])(?=[^\x00-\x7f])", " ", line)


def kind(name):
    return next(k for k in KINDS if k.name == name)


def slug(kind):
    """The kind's name as a file's."""
    return kind.name.replace(" ", "-")


def block_rects(width, height):
    return [(c * width // 3, r * height // 2, (c + 1) * width // 3, (r + 1) * height // 2)
            for r in range(2) for c in range(3)]


def draw_blocks(path, colours, size=SIZE):
    width, height = size
    argv = ["convert", "-size", f"{width}x{height}", "xc:none"]
    for (left, top, right, bottom), (r, g, b, a) in zip(block_rects(width, height), colours):
        argv += ["-fill", f"rgba({r},{g},{b},{a / 255:.4f})", "-draw", f"rectangle {left},{top} {right - 1},{bottom - 1}"]
    subprocess.run(argv + [f"PNG32:{path}"], check=True)
    return path


class Picture:
    """A picture file of the tests' own and what it shows: its blocks' colours over the grey, at
    points all over each block, frame by frame."""

    def __init__(self, path, kind, size=SIZE):
        self.path, self.kind, self.size = path, kind, size
        width, height = size
        drawn = [draw_blocks(f"{path}.{n}.png", colours, size) for n, colours in enumerate(kind.frames)]
        if len(drawn) > 1:    # later frames cut to the first column, placed at its corner
            first_column = block_rects(width, height)[0][2]
            cut = [["(", frame, "-crop", f"{first_column}x{height}+0+0", "+repage", ")"] for frame in drawn[1:]]
            argv = ["convert", "-loop", "0", "-dispose", "none", "-delay", str(FRAME_DELAY), drawn[0],
                    *(word for frame in cut for word in frame)]
        else:
            argv = ["convert", drawn[0]]
        subprocess.run(argv + list(kind.options) + [f"{kind.format}:{path}"], check=True)
        for frame in drawn:
            os.remove(frame)
        self.frames = [self.points(colours) for colours in kind.frames]

    def points(self, colours):
        """(x, y, rgb) at a quarter, a half and three quarters across and down each block."""
        over_grey = lambda c: tuple(round(v * c[3] / 255 + g * (255 - c[3]) / 255) for v, g in zip(c, GREY))
        found = []
        for (left, top, right, bottom), colour in zip(block_rects(*self.size), colours):
            for fx in (1, 2, 3):
                for fy in (1, 2, 3):
                    found.append((left + (right - left) * fx // 4, top + (bottom - top) * fy // 4, over_grey(colour)))
        return found

    def read(self):
        with open(self.path, "rb") as f:
            return f.read()

    def frame_shown(self, raw):
        """The frame the screen's pixels of the picture (rgb rows of its width) show, if any."""
        width = self.size[0]
        for n, points in enumerate(self.frames):
            if all(max(abs(raw[(y * width + x) * 3 + k] - rgb[k]) for k in range(3)) <= self.kind.tolerance
                   for x, y, rgb in points):
                return n
        return None

    def differences(self, raw):
        """Where the pixels seen differ from the first frame's: (x, y, seen, expected)."""
        width = self.size[0]
        return [(x, y, tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]), rgb) for x, y, rgb in self.frames[0]
                if max(abs(raw[(y * width + x) * 3 + k] - rgb[k]) for k in range(3)) > self.kind.tolerance]


def make_pictures(folder):
    """Each kind's picture, named after it."""
    return {k.name: Picture(os.path.join(folder, slug(k) + k.ending), k) for k in KINDS}


def look(desktop, left, top, width, height):
    """The screen's pixels in a rectangle, as rgb rows: only that part is taken, quickly."""
    return subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "-depth", "8",
                           "rgb:-"], env=desktop.env, capture_output=True, check=True, timeout=60).stdout


def assert_shows(case, window, picture, name, timeout=60):
    """The window shows the picture at 50,50 at its own size, with one of its frames' pixels."""
    placed = (50, 50, *picture.size)
    seen = lambda: look(case.desktop, 50, 50, *picture.size)
    try:
        wait_until(lambda: case.desktop.geometry(window)[:4] == placed and picture.frame_shown(seen()) is not None,
                   timeout=timeout, what=f"{picture.kind.name} shown")
        return
    except AssertionError:
        pass
    shot = case.desktop.screenshot(f"{name}-{slug(picture.kind)}")
    case.fail(f"{picture.kind.name}: the window at {case.desktop.geometry(window)[:4]}, not {placed}, or pixels "
              f"that differ (x, y, seen, expected): {picture.differences(seen())[:6]}; the screen is in {shot}")


def assert_plays(case, picture, name, timeout=60):
    """The screen shows one frame, then another, then the first again: the animation goes on."""
    shown = []

    def back_again():
        frame = picture.frame_shown(look(case.desktop, 50, 50, *picture.size))
        if frame is not None and (not shown or shown[-1] != frame):
            shown.append(frame)
        return len(shown) >= 3

    try:
        wait_until(back_again, timeout=timeout, what=f"the frames of {picture.kind.name} in turn")
        return
    except AssertionError:
        pass
    case.fail(f"{picture.kind.name}: the frames seen in turn were only {shown}; "
              f"the screen is in {case.desktop.screenshot(f'{name}-{slug(picture.kind)}')}")


def assert_shows_kind(case, window, picture, name):
    assert_shows(case, window, picture, name)
    if len(picture.frames) > 1:
        assert_plays(case, picture, name)


def assert_asked_for_kinds_shown(case, server, path):
    """Each request for the path named WebP among the kinds it takes, and neither AVIF nor any image."""
    accepts = server.asked_accepts(path)
    case.assertTrue(accepts, "the server was never asked")
    for accept in accepts:
        named = [part.split(";")[0].strip() for part in (accept or "").split(",")]
        case.assertIn("image/webp", named, accept)
        case.assertNotIn("image/avif", named, accept)
        case.assertNotIn("image/*", named, accept)


def copy_data(desktop, mime, path):
    """The file's bytes on the clipboard as the type; xclip stays in the background serving them."""
    subprocess.Popen(["xclip", "-selection", "clipboard", "-t", mime, "-i", path], env=desktop.env).wait(timeout=10)


class Kinds(DesktopTestCase):
    compositor = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.made = make_pictures(cls.pictures)
        cls.before = os.path.join(cls.pictures, "before.png")
        draw_blocks(cls.before, OPAQUE[::-1], BEFORE)

    def start(self, args=(), env=None):
        """The program on the picture before, with a paste folder of its own; one started before
        in this test is ended first."""
        for app in self.apps:
            app.close()
        cache = tempfile.mkdtemp(prefix="vellora-cache-")
        self.addCleanup(shutil.rmtree, cache, ignore_errors=True)
        app = self.launch(last_path=self.before, args=args, env=dict(DIRECT, XDG_CACHE_HOME=cache, **(env or {})))
        window = app.picture_window()
        return app, window, os.path.join(cache, "vellora", "pasted")

    def shown_before(self, window):
        self.assertGeometry(window, (50, 50, *BEFORE))
        self.desktop.xdotool("windowactivate", "--sync", window)

    def test_each_kind_given_on_the_command_line_shows_at_its_own_size_with_its_pixels(self):
        for picture in self.made.values():
            with self.subTest(kind=picture.kind.name):
                _, window, _ = self.start(args=[picture.path])
                assert_shows_kind(self, window, picture, "kinds-command-line")

    def test_each_kind_dropped_on_the_picture_shows(self):
        for picture in self.made.values():
            with self.subTest(kind=picture.kind.name):
                _, window, _ = self.start()
                self.shown_before(window)
                self.drag_files([picture.path], to=(150, 150))
                assert_shows_kind(self, window, picture, "kinds-dropped")

    def test_picture_data_of_each_kind_pasted_shows(self):
        for picture in self.made.values():
            with self.subTest(kind=picture.kind.name, type=picture.kind.mime):
                _, window, folder = self.start()
                self.shown_before(window)
                copy_data(self.desktop, picture.kind.mime, picture.path)
                self.desktop.key("ctrl+v")
                assert_shows(self, window, picture, "kinds-pasted")
                self.assertEqual(len(os.listdir(folder)), 1)

    def test_the_arrows_step_through_every_kind_of_a_folder_with_step_through_all(self):
        folder = os.path.join(self.pictures, "mixed")
        os.makedirs(folder)
        # Byte order lists B.PNG first: a.jpg steps on to c.webp, then round to B.PNG.
        names = (("a.jpg", "JPEG", (400, 300)), ("c.webp", "WebP lossy", (400, 260)),
                 ("B.PNG", "PNG with partial alpha", (400, 200)))
        pictures = [Picture(os.path.join(folder, name), kind(k), size) for name, k, size in names]
        config = tempfile.mkdtemp(prefix="vellora-config-")
        self.addCleanup(shutil.rmtree, config, ignore_errors=True)
        os.makedirs(os.path.join(config, "vellora"))
        with open(os.path.join(config, "vellora", "settings.ini"), "w") as f:
            f.write("step_through = all\n")
        app = self.launch(last_path=pictures[0].path, env={"XDG_CONFIG_HOME": config})
        window = app.picture_window()
        assert_shows(self, window, pictures[0], "kinds-step")
        self.desktop.xdotool("windowactivate", "--sync", window)
        for picture in pictures[1:] + pictures[:1]:
            with self.subTest(to=os.path.basename(picture.path)):
                self.desktop.key("Right")
                assert_shows(self, window, picture, "kinds-step")


class FetchedKinds(DesktopTestCase):
    compositor = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.before = make_picture(os.path.join(cls.pictures, "before.png"), *BEFORE)  # no yellow where the line shows
        cls.server = PictureServer(cls.before)
        cls.look = TextLook()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        super().tearDownClass()

    def start(self):
        for app in self.apps:
            app.close()
        cache = tempfile.mkdtemp(prefix="vellora-cache-")
        self.addCleanup(shutil.rmtree, cache, ignore_errors=True)
        app = self.launch(last_path=self.before, env=dict(DIRECT, XDG_CACHE_HOME=cache))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, *BEFORE))
        self.desktop.xdotool("windowactivate", "--sync", window)
        return app, window, os.path.join(cache, "vellora", "pasted")

    def paste_address(self, path):
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "text/uri-list"],
                                 stdin=subprocess.PIPE, env=self.desktop.env)
        owner.communicate(self.server.url(path).encode(), timeout=10)
        self.desktop.key("ctrl+v")

    def test_a_fetched_webp_and_png_are_kept_by_their_kind_and_shown(self):
        for name in ("WebP lossless with alpha", "PNG with partial alpha"):
            with self.subTest(kind=name):
                picture = Picture(os.path.join(self.pictures, "served" + kind(name).ending), kind(name))
                address = "/kinds/picture" + picture.kind.ending
                self.server.serve(address, picture.read(), picture.kind.mime)
                _, window, folder = self.start()
                self.paste_address(address)
                assert_shows(self, window, picture, "kinds-fetched")
                kept = os.listdir(folder)
                self.assertEqual(len(kept), 1, kept)
                self.assertTrue(kept[0].endswith("-picture" + picture.kind.ending), kept)
                with open(os.path.join(folder, kept[0]), "rb") as f:
                    self.assertTrue(f.read() == picture.read(), "the kept picture differs from the one served")
                assert_asked_for_kinds_shown(self, self.server, address)

    def test_a_fetched_picture_of_a_kind_not_shown_ends_with_a_line_naming_its_kind(self):
        master = draw_blocks(os.path.join(self.pictures, "unshown.png"), OPAQUE)
        for name, line in UNSHOWN.items():
            with self.subTest(kind=name):
                path = os.path.join(self.pictures, "unshown." + name.lower())
                subprocess.run(["convert", master, path], check=True)
                with open(path, "rb") as f:
                    body = f.read()
                self.assertEqual(body[4:12], b"ftyp" + name.lower().encode())
                address = "/kinds/picture." + name.lower()
                self.server.serve(address, body, "image/" + name.lower())
                _, window, folder = self.start()
                before = look(self.desktop, 50, 50, *BEFORE)
                self.paste_address(address)
                seen = self.brief_line_read()
                # The other lines look far less alike (below 0.45), the other kind's a little (by
                # 0.05 or more, the same each run).
                likeness = {other: self.look.likeness(seen, as_drawn(other))
                            for other in set(UNSHOWN.values()) | set(FAILURES.values()) | {"下载失败：不是图片"}}
                self.assertEqual(max(likeness, key=likeness.get), line, likeness)
                self.assertGreater(likeness[line], 0.7, likeness)
                wait_until(lambda: not self.brief_line(), timeout=30, what="the line gone")
                self.assertEqual(self.desktop.geometry(window)[:4], (50, 50, *BEFORE))
                wait_until(lambda: look(self.desktop, 50, 50, *BEFORE) == before, what="the picture as it was")
                self.assertFalse(os.path.isdir(folder) and os.listdir(folder), "the refused picture was kept")
                assert_asked_for_kinds_shown(self, self.server, address)

    def brief_line(self):
        """The yellow ink where the brief line shows, in the picture's top left corner."""
        return ink(look(self.desktop, 50, 50, 220, 24), 220, 24, lambda p: p[0] > 110 and p[1] > 110 and p[2] < 110)

    def brief_line_read(self):
        """The line once it shows, drawn whole: two looks in a row alike."""
        looks = [wait_until(self.brief_line, timeout=60, what="a line telling why the fetch failed")]

        def drawn_whole():
            looks.append(self.brief_line())
            return looks[-1] == looks[-2] or not looks[-1]
        wait_until(drawn_whole, what="the line drawn whole")
        return looks[-1] or looks[-2]


if __name__ == "__main__":
    unittest.main()
