"""Global shortcuts on the real program: Ctrl+Alt+C typed while a window of the tests has the
keyboard switches click-through on and off (a real click reaches the window beneath, then no
more), the click-through frame shows, a shortcut another program holds is left to it and told
of, one the keyboard has no key for is told of as such, and over a compositor a shortcut typed
in another program steps the opacity right after the picture had the keyboard."""

import os
import subprocess
import tempfile
import unittest

from harness import BUILD, DesktopTestCase, wait_until

KEY_HOLDER = os.path.join(BUILD, "key_holder")
FAKE_PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_portal.py")
CONTROL_MOD1 = 4 | 8  # X's ControlMask | Mod1Mask


def told(said):
    """What the program has written so far to the file given as its standard error, read without
    moving the offset it writes at."""
    return os.pread(said.fileno(), os.fstat(said.fileno()).st_size, 0).decode("utf-8", "replace")


class GlobalKeys(DesktopTestCase):
    compositor = False

    def start(self, settings=None, **kw):
        config = tempfile.mkdtemp(prefix="config-", dir=self.pictures)
        if settings is not None:
            os.makedirs(os.path.join(config, "vellora"))
            with open(os.path.join(config, "vellora", "settings.ini"), "w") as f:
                f.write(settings)
        app = self.launch(last_path=self.picture("global.png", 400, 300, draw="xc:gray60"),
                          env={"XDG_CONFIG_HOME": config}, **kw)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        return app, window

    def test_ctrl_alt_c_switches_click_through_from_another_program(self):
        logger = self.logger("beneath", 0, 0, 700, 600)
        app, window = self.start()
        self.desktop.caught_up(app.process.pid)   # done with what its start-up brought
        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+c")
        app.marker()  # shown once the picture passes clicks
        self.desktop.click(200, 200)
        wait_until(lambda: (200, 200) in logger.poll(), what="the click beneath")
        # The frame that tells clicks pass through: the red dot's red along the picture's edges,
        # drawn a frame or more after the window let the click through.
        edges = lambda shot: [self.desktop.pixel(shot, 250, 50), self.desktop.pixel(shot, 50, 200)]
        try:
            wait_until(lambda: edges(self.desktop.pixels("global-click-through")) == [(255, 0, 0)] * 2,
                       what="the click-through frame drawn")
        except AssertionError:
            pass
        shot = self.desktop.pixels("global-click-through")
        self.assertEqual(self.desktop.pixel(shot, 250, 50), (255, 0, 0))
        self.assertEqual(self.desktop.pixel(shot, 50, 200), (255, 0, 0))

        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+c")
        renewed = wait_until(lambda: [w for w in self.desktop.find(r"^Vellora －") if w != window],
                             what="the picture window made anew")[-1]
        self.assertGeometry(renewed, (50, 50, 400, 300))
        wait_until(lambda: not self.desktop.find(r"^Vellora$"), what="the red dot gone")
        self.desktop.caught_up(app.process.pid)
        before = len(logger.poll())
        # A click on the picture, held long enough to move it a little: the window following the
        # pointer tells that the press has been taken, where one that went through would have
        # reached the window beneath.
        self.desktop.xdotool("mousemove", 220, 220)
        self.desktop.xdotool("mousedown", 1)
        self.desktop.xdotool("mousemove", 230, 230)
        self.desktop.xdotool("mouseup", 1)
        try:
            wait_until(lambda: self.desktop.geometry(renewed)[:2] == (60, 60) or len(logger.poll()) != before,
                       what="the press taken by the picture or by the window beneath")
        except AssertionError:
            pass
        self.assertEqual(len(logger.poll()), before, "the picture takes clicks again")
        self.assertGeometry(renewed, (60, 60, 400, 300))

    def clipboard(self):
        """The clipboard's text, None while its owner has not answered: asked again."""
        try:
            out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.desktop.env,
                                 capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            return None
        return out.stdout.strip()

    def test_ctrl_alt_s_copies_the_pictures_colour_under_the_pointer(self):
        logger = self.logger("elsewhere", 700, 500, 300, 200)
        config = tempfile.mkdtemp(prefix="config-", dir=self.pictures)
        app = self.launch(last_path=self.picture("colours.png", 400, 300, draw="xc:#3366CC"),
                          env={"XDG_CONFIG_HOME": config})
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.xdotool("mousemove", 350, 250)  # away from the test picture's red disc
        self.desktop.key("ctrl+alt+s")
        wait_until(lambda: self.clipboard() == "#3366CC", timeout=60, what="#3366CC on the clipboard")

    def test_held_s_shows_the_loupe_beside_the_pointer_and_a_click_copies(self):
        app, window = self.start()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.xdotool("mousemove", 300, 250)
        self.desktop.xdotool("keydown", "s")
        loupe = wait_until(lambda: self.desktop.find(r"^取色$"), what="the loupe")[-1]
        self.desktop.xdotool("mousemove", 310, 260)
        wait_until(lambda: self.desktop.geometry(loupe)[:2] == (310 + 24, 260 + 24), what="the loupe beside the pointer")
        # Drawn where it stands a frame or more after it moved there.
        magnified = lambda shot: self.desktop.pixel(shot, 334 + 4 + 10, 284 + 4 + 10)
        try:
            wait_until(lambda: magnified(self.desktop.pixels("loupe")) == (153, 153, 153),
                       what="the loupe drawn")
        except AssertionError:
            pass
        shot = self.desktop.pixels("loupe")
        self.assertEqual(self.desktop.pixel(shot, 334 + 4 + 10, 284 + 4 + 10), (153, 153, 153), "gray60 magnified")
        self.desktop.xdotool("click", 1)
        wait_until(lambda: self.clipboard() == "#999999", timeout=60, what="#999999 on the clipboard")
        self.desktop.xdotool("keyup", "s")
        wait_until(lambda: not self.desktop.find(r"^取色$"), what="the loupe gone")
        self.assertGeometry(window, (50, 50, 400, 300))

    def test_a_shortcut_another_program_holds_is_left_to_it_and_told_of(self):
        holder = subprocess.Popen([KEY_HOLDER, "0x68", str(CONTROL_MOD1)], env=self.desktop.env,
                                  stdout=subprocess.PIPE, text=True)  # Ctrl+Alt+H
        self.addCleanup(lambda: (holder.kill(), holder.wait(timeout=5), holder.stdout.close()))
        self.assertEqual(holder.stdout.readline().strip(), "ready")
        said = tempfile.TemporaryFile()
        self.addCleanup(said.close)
        logger = self.logger("elsewhere", 700, 500, 300, 200)
        app, window = self.start(stderr=said)
        # Typed in another program, a key of the program's own would hide the picture, and would
        # have once the program has handled every event it was given with the key.
        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+h")
        self.desktop.caught_up(app.process.pid)
        self.assertTrue(self.desktop.geometry(window)[4], "the picture still shows: the key is not ours")
        line = "global shortcuts another program holds, left to it: Ctrl+Alt+H (hide_picture)"
        try:
            wait_until(lambda: line in told(said), what="the held shortcut told of")
        except AssertionError:
            pass
        self.assertIn(line, told(said))

    def test_a_shortcut_this_keyboard_has_no_key_for_is_told_of_as_such(self):
        keymap = self.desktop.run(["xmodmap", "-pke"]).stdout
        self.assertNotRegex(keymap, r"\bF2[34]\b", "Xvfb's keyboard map gives no F23 or F24")
        said = tempfile.TemporaryFile()
        self.addCleanup(said.close)
        self.start(settings="next_picture = Ctrl+Alt+F23\nprevious_picture = F24\n", stderr=said)
        line = ("vellora: global shortcuts this keyboard has no key for: Ctrl+Alt+F23 (next_picture), "
                "F24 (previous_picture)\n")
        # Shortcuts another program holds would be told of before these.
        try:
            wait_until(lambda: line in told(said), what="the shortcuts without a key told of")
        except AssertionError:
            pass
        text = told(said)
        self.assertIn(line, text)
        self.assertNotIn("another program holds", text)


class GlobalKeysOverACompositor(DesktopTestCase):
    """Over picom, which shows the opacity: a shortcut typed in another program does its action
    even when the picture had the keyboard a moment before, whatever the toolkit has yet to tell
    of the focus."""

    compositor = True

    def test_opacity_steps_from_another_program_after_click_through_went_on_and_off(self):
        logger = self.logger("beneath", 0, 0, 700, 600)
        config = tempfile.mkdtemp(prefix="config-", dir=self.pictures)
        app = self.launch(last_path=self.picture("composited.png", 400, 300, draw="xc:gray60"),
                          env={"XDG_CONFIG_HOME": config})
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        self.assertEqual(self.desktop.opacity(window), 0xFFFFFFFF)

        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+c")
        app.marker()  # shown once the picture passes clicks
        self.desktop.click(200, 200)
        wait_until(lambda: (200, 200) in logger.poll(), what="the click on the picture reaching the window beneath")
        wait_until(lambda: self.desktop.active_window() == logger.window, what="the window beneath active")

        self.desktop.key("ctrl+alt+c")
        renewed = wait_until(lambda: [w for w in self.desktop.find(r"^Vellora －") if w != window],
                             what="the picture window made anew")[-1]
        self.assertGeometry(renewed, (50, 50, 400, 300))
        # A click on the picture, held long enough to move it a little: the window following the
        # pointer tells that the program has had the press, and with it asked for the keyboard.
        self.desktop.xdotool("mousemove", 220, 220)
        self.desktop.xdotool("mousedown", 1)
        self.desktop.xdotool("mousemove", 230, 230)
        self.desktop.xdotool("mouseup", 1)
        self.assertGeometry(renewed, (60, 60, 400, 300))

        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+Next")
        wait_until(lambda: self.desktop.opacity(renewed) == 230 * 0x01010101,
                   what="the opacity a step less, from the other program")


class PortalShortcuts(DesktopTestCase):
    """A Wayland session whose portal offers global shortcuts: the program binds them there, not
    on the X root window, and a press the desktop tells of switches click-through."""

    compositor = False

    def test_the_portal_binds_the_shortcuts_and_a_press_switches_click_through(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (bus.kill(), bus.wait(timeout=5), bus.stdout.close()))
        session = {"DBUS_SESSION_BUS_ADDRESS": bus.stdout.readline().strip()}
        portal = subprocess.Popen(["/usr/bin/python3", FAKE_PORTAL], env=dict(self.desktop.env, **session),
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (portal.kill(), portal.wait(timeout=5), portal.stdout.close()))
        self.assertEqual(portal.stdout.readline().strip(), "ready")
        logger = self.logger("beneath", 0, 0, 700, 600)
        config = tempfile.mkdtemp(prefix="config-", dir=self.pictures)
        app = self.launch(last_path=self.picture("portal.png", 400, 300, draw="xc:gray60"),
                          env=dict(session, WAYLAND_DISPLAY="wayland-tests", XDG_CONFIG_HOME=config))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        bound = [portal.stdout.readline().strip() for _ in range(7)]
        self.assertEqual(bound[0], "bound 0 CTRL+ALT+c Vellora：鼠标穿透")
        self.assertEqual(bound[1], "bound 1 CTRL+ALT+Page_Up Vellora：更不透明")
        self.assertEqual(bound[6], "bound 6 CTRL+ALT+s Vellora：取色")
        subprocess.run(["dbus-send", "--session", "--dest=org.freedesktop.portal.Desktop", "--type=method_call",
                        "/org/freedesktop/portal/desktop", "org.vellora.tests.FakePortal.Press", "string:0"],
                       env=dict(self.desktop.env, **session), check=True, timeout=60)
        app.marker()  # shown once the picture passes clicks
        self.desktop.click(200, 200)
        wait_until(lambda: (200, 200) in logger.poll(), what="the click beneath, click-through by the portal")


if __name__ == "__main__":
    unittest.main()
