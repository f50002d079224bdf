"""Pictures from the web browser: an image's address pasted with Ctrl+V or dragged out of a page
is fetched from a web server of the tests' own on the loopback interface, kept byte for byte in
the paste folder and shown at its own size; a fetch that fails says why in one short line and
changes nothing; Esc cancels a fetch under way, and a later paste replaces it."""

import base64
import datetime
import http.server
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from harness import DesktopTestCase, make_picture, wait_until

PHOTO = (640, 360)
CHUNK = 1 << 20
CAP = 256 << 20
HUGE = 16 * CAP                # what /huge.jpg would send to a program that never stopped reading
TRICKLE = (1024, 0.1)          # /slow.jpg: bytes a step and seconds between steps
TIMEOUTS = "1500,6000"         # connect and whole, in ms, for the failures
REDIRECTS = 5                  # the program follows this many, and no more
# The loopback server is reached directly, whatever proxy the machine names.
DIRECT = {"no_proxy": "127.0.0.1,localhost", "NO_PROXY": "127.0.0.1,localhost"}

# The program's own line for each failure. /private.jpg is asked for with a user name and password
# in its address, which the program never sends: the server's challenge goes unanswered.
FAILURES = {
    "/missing.jpg": "下载失败：服务器返回 404",
    "/page.jpg": "下载失败：不是图片",
    "/huge.jpg": "下载失败：文件超过 256 MB",
    "/stall.jpg": "下载失败：超时",
    "/dribble.jpg": "下载失败：超时",
    "/loop.jpg": "下载失败：重定向次数过多",
    "/private.jpg": "下载失败：服务器返回 401",
}
# The program's other lines where the padlock shows, none of which a failure's line may be taken for.
OTHER_LINES = {"下载失败：连不上服务器", "下载失败：服务器证书不可信", "下载失败：无法保存",
               "已复制 #FFFFFF"}
# Answers the program refuses as soon as their headers have come, long before its whole timeout:
# headers over 64 KiB (beyond Qt's own bounds, and within them), and bytes compressed though the
# program asks for them as they are (a photo, and a gzip bomb).
REFUSED = {
    "/headers.jpg": "下载失败：服务器响应头有误",
    "/wide-headers.jpg": "下载失败：服务器响应头有误",
    "/gzip.jpg": "下载失败：服务器发来的是压缩数据",
    "/bomb.jpg": "下载失败：服务器发来的是压缩数据",
}
HEADERS = (1 << 20, 64)        # /headers.jpg: bytes of headers, in lines of this many bytes
WIDE_HEADERS = (80, 1024)      # /wide-headers.jpg: lines and bytes a line
BOMB = 2 * CAP                 # zeros /bomb.jpg inflates to


class PictureServer:
    """An HTTP server on 127.0.0.1 with the routes an image's address may lead to. Each request is
    noted by its path. A handler kept waiting (/stall.jpg, /dribble.jpg, /slow.jpg) lets go once
    the server stops, and its thread never keeps the tests' process from ending."""

    ROUTES = {"/photo.jpg": "photo", "/fetch/picture": "untyped", "/moved.jpg": "moved",
              "/missing.jpg": "missing", "/page.jpg": "page", "/huge.jpg": "huge", "/stall.jpg": "stall",
              "/dribble.jpg": "dribble", "/loop.jpg": "loop", "/slow.jpg": "slow", "/private.jpg": "private",
              "/headers.jpg": "headers", "/wide-headers.jpg": "wide_headers", "/gzip.jpg": "gzip",
              "/bomb.jpg": "bomb"}

    def __init__(self, photo):
        with open(photo, "rb") as f:
            self.photo = f.read()
        self.served = {}         # path: the bytes and the type answered there (serve)
        self.requests = []
        self.credentials = []    # the Authorization headers that came
        self.encodings = {}      # path: the Accept-Encoding headers that came, in their order
        self.accepts = {}        # path: the Accept headers that came, in their order
        self.bomb = None         # made when first asked for
        self.hops = set()        # the hops of /loop.jpg asked for
        self.lock = threading.Lock()
        self.released = threading.Event()
        self.cut_short = {}      # address asked (path and query): set when the client hung up early
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                server.note(path, self.headers)
                name = "hop" if re.fullmatch(r"/hop/\d+/photo\.jpg", path) else server.ROUTES.get(path)
                name = name or ("served" if path in server.served else None)
                if name is None:
                    self.answer(404, b"no such route", "text/plain")
                    return
                try:
                    getattr(server, "route_" + name)(self)
                except (BrokenPipeError, ConnectionResetError):
                    server.event(self.path).set()

            def answer(self, status, body, kind="image/jpeg", headers=()):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path, user=""):
        return f"http://{user + '@' if user else ''}127.0.0.1:{self.httpd.server_address[1]}{path}"

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def serve(self, path, body, kind):
        """Answers the path with the bytes, said to be of the type, from now on."""
        with self.lock:
            self.served[path] = (body, kind)

    def note(self, path, headers):
        with self.lock:
            self.requests.append(path)
            self.encodings.setdefault(path, []).append(headers.get("Accept-Encoding"))
            self.accepts.setdefault(path, []).append(headers.get("Accept"))
            if headers.get("Authorization"):
                self.credentials.append(headers.get("Authorization"))

    def asked_encodings(self, path):
        with self.lock:
            return list(self.encodings.get(path, []))

    def asked_accepts(self, path):
        with self.lock:
            return list(self.accepts.get(path, []))

    def requested(self, path):
        with self.lock:
            return self.requests.count(path)

    def event(self, asked):
        with self.lock:
            return self.cut_short.setdefault(asked, threading.Event())

    def was_cut(self, asked, timeout):
        """Whether the client hung up on the address asked (path and query) before its end."""
        return self.event(asked).wait(timeout)

    # --- routes ---
    def route_photo(self, h):
        h.answer(200, self.photo)

    def route_served(self, h):
        with self.lock:
            body, kind = self.served[h.path.split("?", 1)[0]]
        h.answer(200, body, kind)

    def route_untyped(self, h):
        """The photo at an address with no extension, said to be of no particular type."""
        h.answer(200, self.photo, "application/octet-stream")

    def route_moved(self, h):
        h.answer(301, b"", "text/html", [("Location", "/photo.jpg")])

    def route_hop(self, h):
        """/hop/N/photo.jpg: N redirects on the way to the photo."""
        left = int(h.path.split("/")[2])
        if left == 0:
            h.answer(200, self.photo)
        else:
            h.answer(302, b"", "text/html", [("Location", f"/hop/{left - 1}/photo.jpg")])

    def route_missing(self, h):
        h.answer(404, b"<html><body>Not Found</body></html>", "text/html")

    def route_page(self, h):
        """A web page that says it is a JPEG."""
        h.answer(200, b"<!DOCTYPE html><html><head><title>Photo</title></head>"
                      b"<body><img src='/photo.jpg'></body></html>" + b" " * 4096)

    def route_huge(self, h):
        """A whole JPEG first, then far more than the cap, told by no Content-Length: the body
        ends where the server closes the connection."""
        h.send_response(200)
        h.send_header("Content-Type", "image/jpeg")
        h.send_header("Connection", "close")
        h.end_headers()
        h.wfile.write(self.photo)
        junk = bytes(CHUNK)
        for _ in range(HUGE // CHUNK):
            if self.released.is_set():
                return
            h.wfile.write(junk)

    def route_stall(self, h):
        """Takes the request and never answers."""
        self.released.wait(60)

    def route_dribble(self, h):
        """Answers at once, then sends the photo's bytes far too slowly ever to end in time."""
        h.send_response(200)
        h.send_header("Content-Type", "image/jpeg")
        h.send_header("Content-Length", str(len(self.photo)))
        h.end_headers()
        for at in range(0, len(self.photo), 16):
            h.wfile.write(self.photo[at:at + 16])
            h.wfile.flush()
            if self.released.wait(0.5):
                return

    def route_private(self, h):
        """The photo for whoever gives a password: a client that sends none is challenged."""
        if h.headers.get("Authorization"):
            h.answer(200, self.photo)
        else:
            h.answer(401, b"who are you?", "text/plain", [("WWW-Authenticate", 'Basic realm="photos"')])

    def route_headers(self, h):
        """The photo after a megabyte of headers."""
        size, line = HEADERS
        h.send_response(200)
        h.send_header("Content-Type", "image/jpeg")
        h.send_header("Content-Length", str(len(self.photo)))
        for n in range(size // line):
            h.send_header(f"X-Filler-{n:05d}", "x" * (line - 20))
        h.end_headers()
        h.wfile.write(self.photo)

    def route_wide_headers(self, h):
        """The photo after headers a little over 64 KiB, in fewer and shorter lines than Qt itself
        refuses."""
        lines, line = WIDE_HEADERS
        h.answer(200, self.photo, headers=[(f"X-Wide-{n:02d}", "w" * line) for n in range(lines)])

    def route_gzip(self, h):
        """The photo gzip-compressed, whatever the client asked for."""
        h.answer(200, gzip_of([self.photo]), headers=[("Content-Encoding", "gzip")])

    def route_bomb(self, h):
        """Twice the cap of zeros, gzip-compressed to half a megabyte."""
        with self.lock:
            if self.bomb is None:
                self.bomb = gzip_of(bytes(CHUNK) for _ in range(BOMB // CHUNK))
        h.answer(200, self.bomb, headers=[("Content-Encoding", "gzip")])

    def route_loop(self, h):
        """Redirects on and on, each hop to an address of its own: a request sent again (Qt
        sends one again now and then on a loaded machine) is no hop further."""
        hop = int(h.path.partition("?hop=")[2] or 0)
        with self.lock:
            self.hops.add(hop)
        h.answer(302, b"", "text/html", [("Location", f"/loop.jpg?hop={hop + 1}")])

    def route_slow(self, h):
        """The photo, told by its Content-Length, a little at a time."""
        h.send_response(200)
        h.send_header("Content-Type", "image/jpeg")
        h.send_header("Content-Length", str(len(self.photo)))
        h.end_headers()
        step, pause = TRICKLE
        for at in range(0, len(self.photo), step):
            if self.released.wait(pause):
                return
            h.wfile.write(self.photo[at:at + step])
            h.wfile.flush()


def gzip_of(parts):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    return b"".join(compressor.compress(part) for part in parts) + compressor.flush()


def moz_url(url, title="A photo"):
    """text/x-moz-url as Firefox offers it: the address and the page's title, UTF-16LE."""
    return f"{url}\n{title}".encode("utf-16-le")


def picture_rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def ink(raw, width, height, is_ink):
    return {(x, y) for y in range(height) for x in range(width)
            if is_ink(raw[(y * width + x) * 3:(y * width + x) * 3 + 3])}


def screen_region(desktop, name, left, top, width, height):
    """The screen's pixels in a rectangle, as rgb bytes."""
    screen_width, _, raw = desktop.pixels(name)
    return b"".join(raw[((top + y) * screen_width + left) * 3:((top + y) * screen_width + left + width) * 3]
                    for y in range(height))


def assert_shows_photo(case, window, photo_rgb, name, timeout=60):
    """The window shows the photo at its own size at 50,50, pixel for pixel as its file decodes
    (a grid of points all over it, each within a little of the decoded file's)."""
    case.assertGeometry(window, (50, 50, *PHOTO), timeout=timeout)
    width, height = PHOTO

    def difference():
        shown = screen_region(case.desktop, name, 50, 50, width, height)
        return max(abs(shown[(y * width + x) * 3 + k] - photo_rgb[(y * width + x) * 3 + k])
                   for y in range(4, height - 4, 9) for x in range(4, width - 4, 11) for k in range(3))

    try:
        wait_until(lambda: difference() <= 24, timeout=60, what="the served photo on the screen")
    except AssertionError:
        case.assertLessEqual(difference(), 24, "the window does not show the served photo")


class TextLook:
    """What a line of text looks like at the brief line's size: each word drawn in the font the
    system gives its script (Chinese, Latin), as the program's labels draw it. A line seen on the
    screen is read by how much of its ink an expected line covers, each word placed where it fits
    best; the lines told apart are whole lines of the program's."""

    SIZE = 11

    def __init__(self):
        font = lambda pattern: subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True,
                                              text=True, check=True).stdout
        self.fonts = font("sans-serif:lang=zh-cn"), font("sans-serif")
        self.words = {}

    def word(self, word):
        if word not in self.words:
            font = self.fonts[0] if any(ord(c) > 127 for c in word) else self.fonts[1]
            raw = subprocess.run(["convert", "-size", "240x30", "xc:black", "-fill", "white", "-font", font,
                                  "-pointsize", str(self.SIZE), "-annotate", "+2+20", word, "-depth", "8",
                                  "rgb:-"], capture_output=True, check=True).stdout
            drawn = ink(raw, 240, 30, lambda p: p[0] > 110)
            left = min(x for x, _ in drawn)
            self.words[word] = {(x - left, y) for x, y in drawn}
        return self.words[word]

    def likeness(self, seen, line):
        """From 0 to 1: how well the ink seen is the line, as the overlap of the two."""
        if not seen:
            return 0.0
        left = min(x for x, _ in seen)
        matched = expected = 0
        after = None
        for word in line.split(" "):
            drawn = self.word(word)
            width = max(x for x, _ in drawn) + 1
            places = range(left - 1, left + 2) if after is None else range(after + 1, after + 9)
            best, at = max((len(seen & {(x + dx, y + dy) for x, y in drawn}), dx)
                           for dx in places for dy in range(-12, 13))
            matched += best
            expected += len(drawn)
            after = at + width
        return matched / (len(seen) + expected - matched)


class FromBrowser(DesktopTestCase):
    compositor = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.photo = make_picture(os.path.join(cls.pictures, "served.jpg"), *PHOTO, draw="plasma:fractal")
        cls.photo_rgb = picture_rgb(cls.photo)
        cls.server = PictureServer(cls.photo)
        cls.look = TextLook()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        super().tearDownClass()

    def start(self, env=None):
        """The program on a 300 x 200 picture of its own, with a paste folder of its own; one
        started before in this test is ended first."""
        for app in self.apps:
            app.close()
        cache = tempfile.mkdtemp(prefix="vellora-cache-")
        self.addCleanup(shutil.rmtree, cache, ignore_errors=True)
        before = self.picture("before.jpg", 300, 200)
        app = self.launch(last_path=before, env=dict(DIRECT, XDG_CACHE_HOME=cache, **(env or {})))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 300, 200))
        self.desktop.xdotool("windowactivate", "--sync", window)
        return app, window, os.path.join(cache, "vellora", "pasted")

    def copy(self, target, text):
        """Puts text (or bytes) on the clipboard as the given target; xclip stays in the
        background serving it."""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", target],
                                 stdin=subprocess.PIPE, env=self.desktop.env)
        owner.communicate(text if isinstance(text, bytes) else text.encode("utf-8"), timeout=60)

    def drag_data(self, mime, data, to):
        """Drags data of the given type as a web browser does, and drops it at the screen point."""
        path = os.path.join(self.pictures, "offered-" + mime.replace("/", "-"))
        with open(path, "wb") as f:
            f.write(data)
        self.drag_files(["--mime", mime, path], to=to)

    def window_pixels(self, window, name):
        left, top, width, height, _ = self.desktop.geometry(window)
        return screen_region(self.desktop, name, left, top, width, height)

    def brief_line(self, window):
        """The yellow ink where the brief line shows, in the picture's top left corner. Only that
        part of the screen is taken, in a moment even on a loaded machine: a line shows for two
        seconds, and a look that takes longer may never see it."""
        left, top = self.desktop.geometry(window)[:2]
        raw = subprocess.run(["import", "-window", "root", "-crop", f"220x24+{left}+{top}", "-depth", "8", "rgb:-"],
                             env=self.desktop.env, capture_output=True, check=True, timeout=60).stdout
        return ink(raw, 220, 24, lambda p: p[0] > 110 and p[1] > 110 and p[2] < 110)

    @staticmethod
    def cache_holds(folder):
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def assert_kept(self, folder, ending, count=1):
        """The paste folder holds the photo's bytes, the newest file named by the time (UTC) and
        then the ending given: the address's own file name, or only the format's extension."""
        kept = self.cache_holds(folder)
        self.assertEqual(len(kept), count, kept)
        found = re.fullmatch(r"pasted-(\d{8}-\d{6})-\d{3}(.+)", kept[-1])
        self.assertIsNotNone(found, kept[-1])
        self.assertEqual(found.group(2), ending)
        utc = datetime.timezone.utc
        stamp = datetime.datetime.strptime(found.group(1), "%Y%m%d-%H%M%S").replace(tzinfo=utc)
        self.assertLess(abs((datetime.datetime.now(utc) - stamp).total_seconds()), 120)
        with open(os.path.join(folder, kept[-1]), "rb") as f:
            self.assertEqual(f.read(), self.server.photo)
        return os.path.join(folder, kept[-1])

    def test_a_copied_image_address_is_fetched_kept_and_shown_at_its_own_size(self):
        data = "data:image/jpeg;base64," + base64.b64encode(self.server.photo).decode()
        cases = [
            ("text/uri-list", "# copied from a page\r\n{}\r\n", self.server.url("/photo.jpg"), "-photo.jpg"),
            ("text/html", '<meta charset="utf-8"><p>Look:</p><img alt="a photo" src="{}" width="64">',
             self.server.url("/moved.jpg"), "-photo.jpg"),
            ("UTF8_STRING", "{}", self.server.url(f"/hop/{REDIRECTS}/photo.jpg"), "-photo.jpg"),
            ("text/uri-list", "{}", self.server.url("/fetch/picture"), "-picture.jpg"),
            ("text/html", '<img src="{}">', data, ".jpg"),
        ]
        for target, text, address, ending in cases:
            with self.subTest(target=target, address=address[:40]):
                app, window, folder = self.start()
                asked = len(self.server.requests)
                self.copy(target, text.format(address))
                self.desktop.key("ctrl+v")
                assert_shows_photo(self, window, self.photo_rgb, "from-browser-paste")
                kept = self.assert_kept(folder, ending)
                if address.startswith("data:"):
                    self.assertEqual(len(self.server.requests), asked, "a data: address went to the network")
                self.desktop.key("x")
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(app.read_last_file(), kept)

    def test_copied_text_that_is_no_single_image_address_is_left_alone(self):
        app, window, folder = self.start()
        pixels = self.window_pixels(window, "not-an-address-before")
        asked = len(self.server.requests)
        photo = self.server.url("/photo.jpg")
        cases = [("UTF8_STRING", f"the photo is at {photo}, have a look"),
                 ("UTF8_STRING", f"{photo}\n{self.server.url('/moved.jpg')}"),
                 ("text/html", f'<p>A page about it: <a href="{photo}">the photo</a></p>'),
                 ("text/uri-list", "ftp://127.0.0.1/photo.jpg\r\n")]
        for target, text in cases:
            with self.subTest(target=target, text=text):
                self.copy(target, text)
                self.desktop.key("ctrl+v")
                time.sleep(1.0)
                self.assertEqual(self.brief_line(window), set())
                self.assertEqual(self.window_pixels(window, "not-an-address-after"), pixels)
                self.assertEqual(self.desktop.geometry(window)[:4], (50, 50, 300, 200))
                self.assertEqual(len(self.server.requests), asked)
                self.assertEqual(self.cache_holds(folder), [])
        # An address alone, copied the same way, is fetched.
        self.copy("text/uri-list", photo)
        self.desktop.key("ctrl+v")
        assert_shows_photo(self, window, self.photo_rgb, "not-an-address-then-one")

    def test_a_link_dragged_out_of_firefox_is_fetched_and_shown(self):
        for target in ("the picture", "the red dot"):
            with self.subTest(dropped_on=target):
                app, window, folder = self.start()
                at = (150, 150)
                if target == "the red dot":
                    self.desktop.key("Escape")
                    at = (57, 57)
                    self.assertGeometry(app.marker(), (50, 50, 15, 15))
                self.drag_data("text/x-moz-url", moz_url(self.server.url("/moved.jpg")), to=at)
                window = app.picture_window()
                assert_shows_photo(self, window, self.photo_rgb, "from-browser-drop")
                self.assert_kept(folder, "-photo.jpg")

    def test_a_failed_fetch_says_why_briefly_and_changes_nothing(self):
        app, window, folder = self.start(env={"VELLORA_TEST_DOWNLOAD_TIMEOUTS": TIMEOUTS})
        title = self.desktop.prop(window, "_NET_WM_NAME")
        for path, line in FAILURES.items():
            with self.subTest(path=path):
                self.assert_fails_with(window, folder, title, path, line)
                if path == "/loop.jpg":
                    with self.server.lock:
                        self.assertEqual(self.server.hops, set(range(REDIRECTS + 1)))
                if path == "/huge.jpg":
                    self.assertTrue(self.server.was_cut(path, timeout=60), "the whole body was read")
                self.assertEqual(self.server.credentials, [], "a user name and password were sent")
        self.desktop.key("x")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(app.read_last_file(), os.path.join(self.pictures, "before.jpg"))

    def test_an_answer_it_cannot_take_ends_with_its_line_as_soon_as_its_headers_have_come(self):
        app, window, folder = self.start()  # with the program's own timeouts: 10 s to answer, 60 s in all
        title = self.desktop.prop(window, "_NET_WM_NAME")
        for path, line in REFUSED.items():
            with self.subTest(path=path):
                self.assert_fails_with(window, folder, title, path, line)
                self.assertEqual(self.server.asked_encodings(path)[-1], "identity")
        self.desktop.key("x")
        self.assertEqual(app.wait_exit(), 0)

    def test_a_text_longer_than_the_cap_is_refused_by_its_length_before_anything_decodes_it(self):
        """A data: address a byte over the cap, copied as a URL list by an owner that does not
        tell its size first: decoded, its base64 would be zeros three quarters of the cap long,
        no picture, yet it is refused as over the cap. The next paste is taken as ever."""
        app, window, folder = self.start()
        title = self.desktop.prop(window, "_NET_WM_NAME")
        start = b"data:image/png;base64,"
        self.assert_paste_fails(window, folder, title, FAILURES["/huge.jpg"], "text/uri-list",
                                start + b"A" * (CAP + 1 - len(start)))
        self.copy("text/uri-list", self.server.url("/photo.jpg"))
        self.desktop.key("ctrl+v")
        assert_shows_photo(self, window, self.photo_rgb, "over-the-cap-then-a-photo")

    def assert_fails_with(self, window, folder, title, path, line):
        """Pastes the server's address for the path, with a user name and password in it for
        /private.jpg: it fails as assert_paste_fails has it, and the server was asked."""
        asked = self.server.requested(path)
        user = "someone:secret" if path == "/private.jpg" else ""
        self.assert_paste_fails(window, folder, title, line, "text/uri-list", self.server.url(path, user=user))
        self.assertGreater(self.server.requested(path), asked, "the server was never asked")

    def assert_paste_fails(self, window, folder, title, line, target, text):
        """Pastes the text, copied as the target: the line says why nothing came, for a second
        or two, and then nothing has changed."""
        wait_until(lambda: not self.brief_line(window), timeout=30, what="no line shown before the paste")
        geometry = self.desktop.geometry(window)
        pixels = self.window_pixels(window, "fetch-failure-before")

        self.copy(target, text)
        self.desktop.key("ctrl+v")
        looks = [wait_until(lambda: self.brief_line(window), timeout=60,
                            what=f"a line telling why the paste of {text[:40]!r} failed")]
        shown_at = time.monotonic()

        def drawn_whole():   # two looks in a row alike, or the line gone
            looks.append(self.brief_line(window))
            return looks[-1] == looks[-2] or not looks[-1]
        wait_until(drawn_whole, what="the line drawn whole")
        seen = looks[-1]

        # It stays to be read, then goes by itself. Looked at before the line is read here, which
        # may take a loaded machine longer than the line shows.
        time.sleep(max(0.0, shown_at + 1.2 - time.monotonic()))
        self.assertTrue(self.brief_line(window), "the line went at once")
        wait_until(lambda: not self.brief_line(window), timeout=30, what="the line gone")

        # Lines of other kinds look far less alike (below 0.65); the same line with another
        # number, a little less (by 0.01 to 0.03, the same each run).
        likeness = {other: self.look.likeness(seen, other)
                    for other in set(FAILURES.values()) | set(REFUSED.values()) | OTHER_LINES}
        self.assertGreater(likeness[line], 0.8, likeness)
        self.assertEqual(max(likeness, key=likeness.get), line, likeness)

        self.assertEqual(self.desktop.geometry(window), geometry)
        # What the line covered, drawn again a frame or more after it went.
        try:
            wait_until(lambda: self.window_pixels(window, "fetch-failure-after") == pixels,
                       what="the picture as it was")
        except AssertionError:
            pass
        self.assertEqual(self.window_pixels(window, "fetch-failure-after"), pixels)
        self.assertEqual(self.desktop.prop(window, "_NET_WM_NAME"), title)
        self.assertEqual(self.cache_holds(folder), [])

    def slow_address(self):
        """The slow route's address, this test's own: a download another test left going is
        never taken for this one's."""
        return f"/slow.jpg?for={self._testMethodName}"

    def fetch_slowly(self, window):
        """Pastes the slow route's address and waits for the bar along the bottom of the picture
        to show and grow as the photo comes; gives the window's pixels from before."""
        _, _, width, height, _ = self.desktop.geometry(window)
        pixels = self.window_pixels(window, "fetch-slow-before")
        asked = self.server.requested("/slow.jpg")
        self.copy("text/uri-list", self.server.url(self.slow_address()))
        self.desktop.key("ctrl+v")

        def bar():
            shown = self.window_pixels(window, "fetch-slow-bar")
            at = lambda raw, x, y: raw[(y * width + x) * 3:(y * width + x + 1) * 3]
            return {x for y in range(height - 6, height) for x in range(width)
                    if at(shown, x, y) != at(pixels, x, y)}

        first = wait_until(bar, timeout=60, what="the download's bar")
        wait_until(lambda: len(bar()) > len(first) + 10, timeout=60, what="the bar growing")
        self.assertEqual(self.server.requested("/slow.jpg"), asked + 1)
        return pixels

    def test_esc_cancels_a_fetch_under_way_and_leaves_the_picture_as_it_was(self):
        app, window, folder = self.start()
        geometry = self.desktop.geometry(window)
        pixels = self.fetch_slowly(window)
        self.desktop.key("Escape")
        self.assertTrue(self.server.was_cut(self.slow_address(), timeout=60), "the download went on")
        # Esc handled, and the bar gone a frame or more after.
        self.desktop.caught_up(app.process.pid)
        try:
            wait_until(lambda: self.window_pixels(window, "fetch-cancel-after") == pixels,
                       what="the picture as it was")
        except AssertionError:
            pass
        self.assertTrue(self.desktop.geometry(window)[4], "Esc closed the picture")
        self.assertEqual(self.desktop.find(r"^Vellora$"), [], "the red dot shows")
        self.assertEqual(self.desktop.geometry(window), geometry)
        self.assertEqual(self.window_pixels(window, "fetch-cancel-after"), pixels)
        self.assertEqual(self.cache_holds(folder), [])
        # With nothing to cancel, Esc closes the picture as it always does.
        self.desktop.key("Escape")
        self.assertGeometry(app.marker(), (50, 50, 15, 15))

    def test_the_red_dot_darkens_as_a_link_dropped_on_it_comes_and_esc_cancels_it(self):
        app, window, folder = self.start()
        self.desktop.key("Escape")
        marker = app.marker()
        left, top, width, height, _ = self.desktop.geometry(marker)
        dot = lambda name: screen_region(self.desktop, name, left, top, width, height)
        before = dot("fetch-dot-before")

        def darker():
            shown = dot("fetch-dot-pie")
            return sum(1 for k in range(0, len(before), 3) if shown[k:k + 3] != before[k:k + 3])

        address = self.server.url(self.slow_address())
        self.drag_data("text/x-moz-url", moz_url(address), to=(left + 7, top + 7))
        first = wait_until(darker, timeout=60, what="the red dot darkening")
        wait_until(lambda: darker() > first + 10, timeout=60, what="the red dot darkening further")
        self.desktop.key("Escape")
        self.assertTrue(self.server.was_cut(self.slow_address(), timeout=60), "the download went on")
        wait_until(lambda: dot("fetch-dot-after") == before, what="the red dot as it was")
        self.assertEqual(self.desktop.find(r"^Vellora －"), [], "the picture came back")
        self.assertTrue(self.desktop.geometry(marker)[4], "the red dot went")
        self.assertEqual(self.cache_holds(folder), [])

    def test_a_paste_while_a_fetch_is_under_way_replaces_it(self):
        app, window, folder = self.start()
        self.fetch_slowly(window)
        self.copy("text/uri-list", self.server.url("/photo.jpg"))
        self.desktop.key("ctrl+v")
        assert_shows_photo(self, window, self.photo_rgb, "fetch-replaced")
        self.assertTrue(self.server.was_cut(self.slow_address(), timeout=60), "the first download went on")
        self.assert_kept(folder, "-photo.jpg")


if __name__ == "__main__":
    unittest.main()
