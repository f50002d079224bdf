"""Pictures given from outside: the command line, a file manager's drag dropped on the picture or
on the red dot, and a picture pasted from the clipboard with Ctrl+V."""

import os
import subprocess
import tempfile
import unittest

from harness import BINARY, DesktopTestCase, wait_until


class CommandLine(unittest.TestCase):
    def test_help_version_and_refusals_print_one_text_and_exit(self):
        cases = [(["--help"], 0, "Usage: vellora [PICTURE]"), (["--version"], 0, "Vellora "),
                 (["--bogus"], 2, "unknown option --bogus"), (["a.jpg", "b.jpg"], 2, "one picture")]
        for args, code, text in cases:
            with self.subTest(args=args):
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                done = subprocess.run([BINARY, *args], capture_output=True, text=True, env=env,
                                      timeout=60)
                self.assertEqual(done.returncode, code)
                self.assertIn(text, done.stdout + done.stderr)


class Incoming(DesktopTestCase):
    compositor = False

    def test_a_picture_given_on_the_command_line_is_shown_instead_of_the_last(self):
        last = self.picture("last.jpg", 300, 200)
        given = self.picture("given.jpg", 420, 260)
        app = self.launch(last_path=last, args=[given])
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 420, 260))
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("x")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(app.read_last_file(), given)

    def test_files_dropped_on_the_picture_open_the_first_picture_among_them(self):
        last = self.picture("before.jpg", 300, 200)
        dropped = self.picture("dropped.jpg", 360, 240)
        junk = os.path.join(self.pictures, "notes.txt")
        with open(junk, "w") as f:
            f.write("no picture")
        app = self.launch(last_path=last)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 300, 200))
        self.drag_files([junk, dropped], to=(150, 150))
        self.assertGeometry(window, (50, 50, 360, 240))

    def test_a_picture_dropped_on_the_red_dot_is_shown(self):
        last = self.picture("closed.jpg", 300, 200)
        dropped = self.picture("on-dot.jpg", 280, 330)
        app = self.launch(last_path=last)
        window = app.picture_window()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("Escape")
        marker = app.marker()
        self.assertGeometry(marker, (50, 50, 15, 15))
        self.drag_files([dropped], to=(57, 57))
        window = app.picture_window()
        wait_until(lambda: self.desktop.geometry(window)[2:4] == (280, 330), what="the dropped picture")

    def test_a_picture_pasted_from_the_clipboard_is_kept_and_shown(self):
        last = self.picture("paste-before.jpg", 300, 200)
        copied = self.picture("copied.png", 230, 170)
        cache = tempfile.mkdtemp(prefix="vellora-cache-")
        app = self.launch(last_path=last, env={"XDG_CACHE_HOME": cache})
        window = app.picture_window()
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", copied],
                                 env=self.desktop.env)
        owner.wait(timeout=10)  # xclip stays in the background, serving the clipboard
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("ctrl+v")
        self.assertGeometry(window, (50, 50, 230, 170))
        pasted = os.listdir(os.path.join(cache, "vellora", "pasted"))
        self.assertEqual(len(pasted), 1)
        self.assertTrue(pasted[0].startswith("pasted-") and pasted[0].endswith(".png"))
        self.desktop.key("x")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(app.read_last_file(), os.path.join(cache, "vellora", "pasted", pasted[0]))

    def test_a_png_pasted_in_pieces_is_kept_byte_for_byte(self):
        # Megabytes of detail that compress badly: the owner sends them in pieces, and the
        # program keeps the bytes it was given rather than a picture decoded and encoded anew.
        last = self.picture("pieces-before.jpg", 300, 200)
        copied = self.picture("detailed.png", 900, 500, draw="plasma:")
        with open(copied, "rb") as f:
            offered = f.read()
        self.assertGreater(len(offered), 1 << 20)
        cache = tempfile.mkdtemp(prefix="vellora-cache-")
        app = self.launch(last_path=last, env={"XDG_CACHE_HOME": cache})
        window = app.picture_window()
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", copied],
                                 env=self.desktop.env)
        owner.wait(timeout=10)
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("ctrl+v")
        width, height = int.from_bytes(offered[16:20], "big"), int.from_bytes(offered[20:24], "big")
        self.assertGeometry(window, (50, 50, width, height), timeout=60)
        folder = os.path.join(cache, "vellora", "pasted")
        pasted = os.listdir(folder)
        self.assertEqual(len(pasted), 1)
        with open(os.path.join(folder, pasted[0]), "rb") as f:
            self.assertTrue(f.read() == offered, "the pasted PNG differs from the one offered")


if __name__ == "__main__":
    unittest.main()
