"""Mirroring through the effects window, and the help window's layouts, on the real display."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import ARTIFACTS, DesktopTestCase, wait_until


class Effects(DesktopTestCase):
    def window_pixels(self, name, window):
        """The window's area of a screenshot, as rows of RGB tuples."""
        left, top, width, height, _ = self.desktop.geometry(window)
        shot = self.desktop.pixels(name)
        return [[self.desktop.pixel(shot, left + x, top + y) for x in range(width)]
                for y in range(height)]

    def test_home_then_a_move_over_the_effects_window_mirrors_the_picture(self):
        path = self.picture("mirror.png", 240, 160)
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 240, 160))
        self.desktop.xdotool("mousemove", 120, 100)
        self.desktop.xdotool("windowactivate", "--sync", window)
        before = self.window_pixels("effects-before", window)
        self.desktop.key("Home")
        effects = wait_until(lambda: self.desktop.find(r"^特效窗口$"), what="the effects window")[0]
        self.assertGeometry(effects, (50, 50, 480, 160))
        self.desktop.xdotool("mousemove", 130, 110)   # over its first board
        wait_until(lambda: not self.desktop.find(r"^特效窗口$"), what="the effects window gone")
        mirrored = [list(reversed(row)) for row in before]

        def differing(after):
            # The one-pixel border mirrors onto itself; compare inside it.
            return [(x, y) for y in range(1, 159) for x in range(1, 239) if after[y][x] != mirrored[y][x]]

        # The picture is drawn mirrored a frame or more after the effects window has gone.
        try:
            wait_until(lambda: not differing(self.window_pixels("effects-after", window)),
                       what="the picture drawn mirrored")
        except AssertionError:
            pass
        after = self.window_pixels("effects-after", window)
        self.assertEqual(differing(after), [])
        self.assertNotEqual(after, before)

    def test_the_effects_window_has_no_taskbar_entry(self):
        path = self.picture("taskbar.png", 200, 120)
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.xdotool("mousemove", 400, 400)   # off the picture: no pass runs yet
        self.desktop.key("End")
        effects = wait_until(lambda: self.desktop.find(r"^特效窗口$"), what="the effects window")[0]
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.desktop.net_wm_state(effects))
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", self.desktop.net_wm_state(window))
        self.desktop.key("Return")
        wait_until(lambda: not self.desktop.find(r"^特效窗口$"), what="the effects window gone")


class Help(DesktopTestCase):
    def test_f2_opens_the_help_window_and_its_panels_set_its_height(self):
        app = self.launch(last_path=self.picture("help.png", 300, 200))
        window = app.picture_window()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("F2")
        help_window = wait_until(lambda: self.desktop.find(r"^帮助信息$"), what="the help window")[0]
        left, top, _, height, _ = self.desktop.geometry(help_window)
        self.assertEqual(height, 176)
        self.desktop.screenshot("help-collapsed")
        guide_button = (left + 150, top + 122 + 11)
        self.desktop.click(*guide_button)
        wait_until(lambda: self.desktop.geometry(help_window)[3] == 431, what="431 high")
        self.desktop.screenshot("help-instructions")
        self.desktop.click(*guide_button)
        wait_until(lambda: self.desktop.geometry(help_window)[3] == 174, what="174 high")
        thanks_button = (left + 150, top + 146 + 11)
        self.desktop.click(*thanks_button)
        wait_until(lambda: self.desktop.geometry(help_window)[3] == 431, what="431 high again")
        self.desktop.screenshot("help-thanks")
        self.desktop.click(left + 7 + 289 + 10, top - 1 + 8 + 10)   # the × button
        wait_until(lambda: not self.desktop.find(r"^帮助信息$"), what="the help window closed")
        self.assertTrue(self.desktop.geometry(window)[4])


class OpenDialog(DesktopTestCase):
    def open_dialog_from_the_menu(self, window):
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.click(100, 100, button=3)
        wait_until(self.desktop.popup_menu, what="the picture menu")
        self.desktop.key("Down", "Return")                 # "打开图片"
        dialog = wait_until(lambda: self.desktop.find(r"^打开图片$"), what="the open dialog")[0]
        self.desktop.xdotool("windowactivate", "--sync", dialog)
        return dialog

    def test_open_picture_through_the_dialog_by_typing_its_path(self):
        first = self.picture("first.png", 300, 200)
        second = self.picture("second.jpg", 500, 250)
        app = self.launch(last_path=first)
        window = app.picture_window()
        dialog = self.open_dialog_from_the_menu(window)
        self.desktop.screenshot("dialog-open")
        self.desktop.key("ctrl+a")
        self.desktop.xdotool("type", "--delay", 20, second)
        self.desktop.key("Return")
        wait_until(lambda: not self.desktop.find(r"^打开图片$"), what="the dialog closed")
        self.assertGeometry(window, (50, 50, 500, 250))
        # The title keeps the size of the picture the window was created with.
        self.assertEqual(self.desktop.prop(window, "_NET_WM_NAME"), '"Vellora －  原图大小：300  ×200"')

    def test_the_dialog_deletes_renames_and_makes_nothing(self):
        first = self.picture("first.png", 300, 200)
        folder = os.path.dirname(first)
        os.makedirs(os.path.join(folder, "a refs"))
        self.picture(os.path.join("a refs", "inside.jpg"), 60, 40)
        before = sorted(os.walk(folder))
        app = self.launch(last_path=first)
        window = app.picture_window()
        dialog = self.open_dialog_from_the_menu(window)
        time.sleep(0.5)
        open_dialog = lambda: self.desktop.find(r"^打开图片$")
        # On the dialog while it is open: a Return taken late may have ended it meanwhile.
        on_dialog = lambda button: self.desktop.run(
            ["xdotool", "mousemove", "--window", str(dialog), "400", "300", "click", str(button)], check=False)
        in_list = lambda: on_dialog(1)
        # The folder (first in the list), then the picture: Delete and "Yes"; F2 and a new name,
        # taken as the focus leaves.
        def answer_yes():
            time.sleep(0.5)   # the question, where one comes up
            self.desktop.key("y")
            time.sleep(0.3)
        for downs in ([], ["Down"]):
            in_list()
            self.desktop.key("Home", *downs, "Delete")
            answer_yes()
            in_list()
            self.desktop.key("Home", *downs, "F2")
            time.sleep(0.3)
            self.desktop.xdotool("type", "--delay", 20, "renamed")
            self.desktop.key("Tab")
        in_list()
        self.desktop.key("Home", "Down", "Menu")
        time.sleep(0.5)
        self.desktop.screenshot("dialog-menu")
        self.desktop.key("Escape")
        # Each item of the picture's menu in turn, and of the list's own menu, answered "y". A
        # Return that reaches the list itself opens the picture and ends the dialog: no harm.
        for item in range(3):
            for menu in (lambda: (in_list(), self.desktop.key("Home", "Down", "Menu")),
                         lambda: on_dialog(3)):
                if not open_dialog():
                    break
                menu()
                time.sleep(0.3)
                self.desktop.key(*["Down"] * item, "Return")
                answer_yes()
                self.desktop.key("Tab")
        self.assertEqual(sorted(os.walk(folder)), before)

    def test_the_folders_visited_stay_in_the_programs_own_folder(self):
        home = tempfile.mkdtemp(prefix="vellora-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        config = os.path.join(home, "config")
        os.makedirs(os.path.join(self.pictures, "private-client-work"))
        private = self.picture(os.path.join("private-client-work", "ref.jpg"), 120, 80)
        first = self.picture("first.png", 300, 200)
        app = self.launch(last_path=first, env={"HOME": home, "XDG_CONFIG_HOME": config})
        window = app.picture_window()
        self.open_dialog_from_the_menu(window)
        self.desktop.key("ctrl+a")
        self.desktop.xdotool("type", "--delay", 20, private)
        self.desktop.key("Return")
        wait_until(lambda: not self.desktop.find(r"^打开图片$"), what="the dialog closed")
        own = os.path.join(config, "vellora", "QtProject.conf")
        wait_until(lambda: os.path.exists(own), what="the dialog's folders kept in the program's folder")
        def names_it(path):
            with open(path, "rb") as f:
                return b"private-client-work" in f.read()
        elsewhere = [path for where, _, names in os.walk(home) for path in (os.path.join(where, n) for n in names)
                     if not path.startswith(os.path.join(config, "vellora") + os.sep) and names_it(path)]
        self.assertEqual(elsewhere, [], "a file outside the program's folder names the private folder")

if __name__ == "__main__":
    unittest.main()
