"""Global shortcuts on the real program: Ctrl+Alt+C typed while a window of the tests has the
keyboard switches click-through on and off (a real click reaches the window beneath, then no
more), the click-through frame shows, and a shortcut another program holds is left to it and
told of."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import BUILD, DesktopTestCase, wait_until

KEY_HOLDER = os.path.join(BUILD, "key_holder")
CONTROL_MOD1 = 4 | 8  # X's ControlMask | Mod1Mask


class GlobalKeys(DesktopTestCase):
    compositor = False

    def start(self, **kw):
        config = tempfile.mkdtemp(prefix="config-", dir=self.pictures)
        app = self.launch(last_path=self.picture("global.png", 400, 300, draw="xc:gray60"),
                          env={"XDG_CONFIG_HOME": config}, **kw)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300))
        return app, window

    def test_ctrl_alt_c_switches_click_through_from_another_program(self):
        logger = self.logger("beneath", 0, 0, 700, 600)
        _, window = self.start()
        time.sleep(0.5)
        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+c")
        time.sleep(0.5)
        self.desktop.click(200, 200)
        wait_until(lambda: (200, 200) in logger.poll(), what="the click beneath")
        # The frame that tells clicks pass through: the red dot's red along the picture's edges.
        shot = self.desktop.pixels("global-click-through")
        self.assertEqual(self.desktop.pixel(shot, 250, 50), (255, 0, 0))
        self.assertEqual(self.desktop.pixel(shot, 50, 200), (255, 0, 0))

        self.desktop.xdotool("windowactivate", "--sync", str(logger.window))
        self.desktop.key("ctrl+alt+c")
        renewed = wait_until(lambda: [w for w in self.desktop.find(r"^Vellora －") if w != window],
                             what="the picture window made anew")[-1]
        self.assertGeometry(renewed, (50, 50, 400, 300))
        time.sleep(0.5)
        before = len(logger.poll())
        self.desktop.click(220, 220)
        time.sleep(0.5)
        self.assertEqual(len(logger.poll()), before, "the picture takes clicks again")

    def test_a_shortcut_another_program_holds_is_left_to_it_and_told_of(self):
        holder = subprocess.Popen([KEY_HOLDER, "0x68", str(CONTROL_MOD1)], env=self.desktop.env,
                                  stdout=subprocess.PIPE, text=True)  # Ctrl+Alt+H
        self.addCleanup(lambda: (holder.kill(), holder.wait(timeout=5), holder.stdout.close()))
        self.assertEqual(holder.stdout.readline().strip(), "ready")
        said = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(said.close)
        _, window = self.start(stderr=said)
        self.desktop.key("ctrl+alt+h")
        time.sleep(0.5)
        self.assertTrue(self.desktop.geometry(window)[4], "the picture still shows: the key is not ours")
        said.seek(0)
        self.assertIn("global shortcuts another program holds, left to it: Ctrl+Alt+H (hide_picture)",
                      said.read())


if __name__ == "__main__":
    unittest.main()
