"""The real program on the desktops people have: moves made by the window manager, two monitors,
a HiDPI screen, an installed copy run by another user, and the end of a session."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, LAST_FILE, DesktopTestCase, wait_until

WHEEL_TOWARD_USER = 5  # X button: the window grows by 80


class OutsideMoves(DesktopTestCase):
    compositor = False

    def settle(self, app):
        """As long as a person takes to reach for the window: the window manager has placed it,
        and the program has seen where (a move from outside before that is taken for the window
        manager still placing it)."""
        time.sleep(0.5)
        self.desktop.caught_up(app.process.pid)

    def test_a_wheel_step_after_a_window_manager_move_keeps_the_new_place(self):
        app = self.launch(last_path=self.picture("moved.jpg", 400, 300))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        self.settle(app)
        self.desktop.xdotool("windowmove", window, 300, 200)
        self.assertGeometry(window, (300, 200, 400, 300))
        self.desktop.xdotool("mousemove", 400, 300)
        self.desktop.xdotool("click", WHEEL_TOWARD_USER)
        self.assertGeometry(window, (300, 200, 480, 360))

    def test_a_window_manager_resize_is_fitted_to_the_picture(self):
        app = self.launch(last_path=self.picture("resized.jpg", 400, 300))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        self.settle(app)
        self.desktop.xdotool("windowsize", window, 600, 100)
        self.assertGeometry(window, (50, 50, 600, 450))


class TwoMonitors(DesktopTestCase):
    """Two 1920 × 1080 monitors side by side on one 3840 × 1080 screen."""

    compositor = False
    screen = (3840, 1080)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.run(["xrandr", "--setmonitor", "left", "1920/508x1080/286+0+0", "screen"])
        cls.desktop.run(["xrandr", "--setmonitor", "right", "1920/508x1080/286+1920+0", "none"])
        monitors = cls.desktop.run(["xrandr", "--listmonitors"]).stdout
        assert "Monitors: 2" in monitors, monitors

    def start(self):
        app = self.launch(last_path=self.picture("two.jpg", 640, 480))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 640, 480))
        return app, window

    def drag(self, x, y, to_x, to_y):
        self.desktop.xdotool("mousemove", x, y, "mousedown", 1, "sleep", 0.2,
                             "mousemove", (x + to_x) // 2, (y + to_y) // 2, "sleep", 0.2,
                             "mousemove", to_x, to_y, "sleep", 0.3, "mouseup", 1)

    def test_the_picture_lives_on_the_right_monitor_and_grows_up_to_its_width(self):
        app, window = self.start()
        self.drag(300, 300, 2650, 350)
        self.assertGeometry(window, (2400, 100, 640, 480))
        self.desktop.xdotool("windowactivate", "--sync", window)
        for _ in range(5):
            self.desktop.key("KP_Add")
        # 640, 800, 1000, 1250, 1562, then 1952 capped by the right monitor's 1920
        wait_until(lambda: self.desktop.geometry(window)[2] == 1920, what="the monitor's width")
        self.desktop.screenshot("desktop-right-monitor")

    def test_avoidance_stops_at_the_edge_the_monitors_share(self):
        app, window = self.start()
        self.drag(300, 300, 2180, 350)
        self.assertGeometry(window, (1930, 100, 640, 480))
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("r")
        # The pointer in the right half pushes the window left: 5 px, then held at 1920.
        for x in (2400, 2401, 2402):
            self.desktop.xdotool("mousemove", x, 400)
        wait_until(lambda: self.desktop.geometry(window)[0] == 1920, what="the shared edge")
        self.desktop.xdotool("mousemove", 2380, 400)
        self.assertEqual(self.desktop.geometry(window)[0], 1920)


class HighDpi(DesktopTestCase):
    """Xft.dpi 192: texts at twice their size, the picture at one pixel per device pixel."""

    compositor = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.run(["xrdb", "-merge"], input="Xft.dpi: 192\n")

    def test_the_picture_keeps_its_pixel_size_and_the_help_window_doubles(self):
        app = self.launch(last_path=self.picture("dpi.jpg", 640, 480))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 640, 480))
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("F2")
        help_window = wait_until(lambda: self.desktop.find("^帮助信息$"), what="the help window")[-1]
        self.assertGeometry(help_window, (50, 50, 652, 352))
        self.desktop.screenshot("desktop-dpi-192-help")
        self.desktop.key("Escape")
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("Escape")
        self.assertGeometry(app.marker(), (50, 50, 15, 15))

    def test_a_user_scale_factor_changes_no_picture_pixel(self):
        app = self.launch(last_path=self.picture("scale.jpg", 300, 200), env={"QT_SCALE_FACTOR": "2"})
        self.assertGeometry(app.picture_window(), (50, 50, 300, 200))


class InstalledCopy(DesktopTestCase):
    """The program in a folder its user cannot write: the last-file file lives in the user's
    configuration folder. As root the copy is root's and runs as nobody; otherwise the folder is
    made read-only."""

    compositor = False

    def setUp(self):
        super().setUp()
        self.install = tempfile.mkdtemp(prefix="vellora-installed-")
        shutil.copy2(BINARY, os.path.join(self.install, "vellora"))
        self.home = tempfile.mkdtemp(prefix="vellora-home-")
        self.user = "nobody" if os.geteuid() == 0 else None
        if self.user:
            shutil.chown(self.home, user=self.user)
        os.chmod(self.install, 0o755 if self.user else 0o555)
        os.chmod(self.pictures, 0o755)
        self.config = os.path.join(self.home, "config", "vellora")

    def tearDown(self):
        super().tearDown()
        os.chmod(self.install, 0o755)
        shutil.rmtree(self.install, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self):
        return self.launch(folder=self.install, user=self.user,
                           env={"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "config")})

    def test_the_last_picture_is_kept_in_the_users_folder_and_shown_at_the_next_start(self):
        first = self.picture("a-first.jpg", 320, 240)
        self.picture("b-second.jpg", 200, 100)
        os.makedirs(self.config)
        with open(os.path.join(self.config, LAST_FILE), "w") as f:
            f.write(first)
        if self.user:
            subprocess.run(["chown", "-R", self.user, self.home], check=True)

        app = self.start()
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 320, 240))
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("Right")
        self.desktop.key("x")
        self.assertEqual(app.wait_exit(), 0)
        with open(os.path.join(self.config, LAST_FILE)) as f:
            self.assertEqual(f.read(), os.path.join(self.pictures, "b-second.jpg"))
        self.assertEqual(os.listdir(self.install), ["vellora"])

        again = self.start()
        self.assertEqual(self.desktop.prop(again.picture_window(), "_NET_WM_NAME"),
                         '"Vellora －  原图大小：200  ×100"')


class SessionEnd(DesktopTestCase):
    compositor = False

    def test_sigterm_after_a_step_remembers_the_stepped_to_picture(self):
        first = self.picture("term-a.jpg", 320, 240)
        self.picture("term-b.jpg", 200, 100)
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                app = self.launch(last_path=first)
                window = app.picture_window()
                self.desktop.xdotool("windowactivate", "--sync", window)
                self.desktop.key("Right")
                wait_until(lambda: self.desktop.geometry(window)[3] == 160, what="the step")
                app.process.send_signal(sig)
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(app.read_last_file(), os.path.join(self.pictures, "term-b.jpg"))

                again = self.launch(last_raw=app.read_last_file().encode())
                self.assertEqual(self.desktop.prop(again.picture_window(), "_NET_WM_NAME"),
                                 '"Vellora －  原图大小：200  ×100"')
                again.close()

    def test_without_a_display_one_line_says_what_is_missing(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        result = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertIn("DISPLAY", result.stderr)


if __name__ == "__main__":
    unittest.main()
