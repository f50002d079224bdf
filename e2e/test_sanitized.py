"""The real program built with AddressSanitizer and UndefinedBehaviorSanitizer, driven through
what once read or wrote memory it did not own: any report fails."""

import os
import tempfile
import time
import unittest

from harness import HERE, DesktopTestCase

ASAN_BUILD = os.environ.get("VELLORA_ASAN_BUILD", os.path.join(HERE, "..", "build-asan"))
ASAN_BINARY = os.path.join(ASAN_BUILD, "vellora")
SANITIZERS = {"ASAN_OPTIONS": "detect_leaks=0:halt_on_error=1",
              "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}


class Sanitized(DesktopTestCase):
    screen = (1920, 1080)

    def launch_sanitized(self, path):
        self.assertTrue(os.path.exists(ASAN_BINARY), f"no sanitized build at {ASAN_BINARY}")
        self.report = tempfile.TemporaryFile()
        self.addCleanup(self.report.close)
        return self.launch(last_path=path, binary=ASAN_BINARY, env=SANITIZERS, stderr=self.report)

    def assertNoReport(self, app):
        ended = app.process.poll()
        self.report.seek(0)
        text = self.report.read().decode("utf-8", "replace")
        self.assertNotIn("Sanitizer", text, text)
        self.assertNotIn("runtime error", text, text)
        self.assertIsNone(ended, "the program ended")

    def wheel(self, button, times):
        for _ in range(times):
            self.desktop.xdotool("click", button)
            time.sleep(0.15)

    # The window's drawing memory made anew while the user pauses between wheel steps: what it
    # shows is copied over, and the copy is mapped ahead without touching its neighbours' bytes.
    def test_wheel_steps_with_a_pause_between_them(self):
        path = self.picture("wheel.jpg", 1600, 1000)
        app = self.launch_sanitized(path)
        window = app.picture_window(timeout=120)   # a sanitized start on a loaded machine is slow
        self.desktop.xdotool("mousemove", 300, 300)
        self.desktop.xdotool("windowactivate", "--sync", window)
        time.sleep(1.0)
        for _ in range(2):
            self.wheel(5, 3)   # toward the user: larger
            time.sleep(1.0)    # a pause: the drawing memory is made anew
            self.wheel(4, 2)   # away: smaller
            time.sleep(1.0)
        self.assertNoReport(app)


if __name__ == "__main__":
    unittest.main()
