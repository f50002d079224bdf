"""The interface in each of its languages on the real display: every label's and button's text
fits its control as Qt lays it out (the program tells, with VELLORA_TEST_TEXT_FIT set), the help
window keeps its geometry, and the screenshots of each language are kept with the artifacts."""

import os
import re
import shutil
import subprocess
import tempfile
import time

from harness import DesktopTestCase, make_picture, wait_until
from test_practice import wait_counted

TITLES = {
    "zh": {"help": "帮助信息", "review": "练习回顾", "open": "打开图片", "instructions": "操作说明"},
    "en": {"help": "Help", "review": "Practice review", "open": "Open picture", "instructions": "Instructions"},
}

# Every control that shows a text somewhere along the run below.
SHOWN = [
    ("PictureWindow", "快捷键透明标签"), ("PictureWindow", "图像信息标签"), ("PictureWindow", "取色提示"),
    ("HelpWindow", "标签1"), ("HelpWindow", "标签2"), ("HelpWindow", "按钮2"),
    ("HelpWindow", "操作说明按钮"), ("HelpWindow", "特别鸣谢按钮"),
    ("ReviewWindow", "回顾总结标签"), ("ReviewWindow", "用时标签1"), ("ReviewWindow", "回顾关闭按钮"),
    ("LoupeWindow", "色值标签"), ("LoupeWindow", "三原色标签"), ("LoupeWindow", "色相标签"), ("LoupeWindow", "灰度标签"),
]


class Languages(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.config = tempfile.mkdtemp(prefix="vellora-config-")
        self.pictures = tempfile.mkdtemp(prefix="vellora-pictures-")
        self.addCleanup(shutil.rmtree, self.config, True)
        self.addCleanup(shutil.rmtree, self.pictures, True)

    def run_through_the_texts(self, language):
        """Shows every window with texts in the language, at the size a picture window starts at
        (345 × 504, where the F1 label has least room); the last report of each control."""
        first = os.path.join(self.pictures, "a.jpg")
        make_picture(first, 345, 504, draw="plasma:fractal")
        make_picture(os.path.join(self.pictures, "b.jpg"), 345, 504, draw="plasma:fractal")
        reports = os.path.join(self.config, f"text-fit-{language}.txt")
        with open(reports, "wb") as told:
            app = self.launch(last_path=first, args=["--lang", language], stderr=told,
                              env={"VELLORA_TEST_TEXT_FIT": "1", "XDG_CONFIG_HOME": self.config})
            titles = TITLES[language]
            window = app.picture_window()
            self.assertEqual(self.desktop.geometry(window)[2], 345)
            self.desktop.xdotool("windowactivate", "--sync", window)
            self.desktop.xdotool("mousemove", 200, 300)
            for key, shot in (("F1", "f1"), ("f", "info")):
                self.desktop.xdotool("keydown", key)
                time.sleep(0.4)
                self.desktop.screenshot(f"{language}-{shot}")
                self.desktop.xdotool("keyup", key)
            self.desktop.xdotool("keydown", "s")
            loupe = wait_until(lambda: self.desktop.find(r"^(取色|Pick colour)$"), what="the loupe")[0]
            self.desktop.xdotool("click", 1)  # copies: the brief line shows
            time.sleep(0.3)
            self.desktop.screenshot(f"{language}-loupe")
            self.desktop.xdotool("keyup", "s")
            wait_until(lambda: not self.desktop.find(r"^(取色|Pick colour)$"), what="the loupe gone")
            self.assertTrue(loupe)

            self.desktop.click(200, 300, button=3)
            wait_until(self.desktop.popup_menu, what="the picture menu")
            time.sleep(0.3)
            self.desktop.screenshot(f"{language}-menu")
            self.desktop.key("Escape")
            wait_until(lambda: not self.desktop.popup_menu(), what="the menu gone")

            self.desktop.xdotool("windowactivate", "--sync", window)
            self.desktop.key("F2")
            help_window = wait_until(lambda: self.desktop.find(f"^{titles['help']}$"), what="the help window")[0]
            left, top, width, height, _ = self.desktop.geometry(help_window)
            self.assertEqual((width, height), (326, 176), "the help window keeps its geometry")
            self.desktop.screenshot(f"{language}-help")
            self.desktop.click(left + 150, top + 122 + 11)
            wait_until(lambda: self.desktop.geometry(help_window)[3] == 431, what="the instructions open")
            self.desktop.screenshot(f"{language}-help-instructions")
            self.desktop.click(left + 150, top + 122 + 11)
            wait_until(lambda: self.desktop.geometry(help_window)[3] == 174, what="the instructions closed")
            self.desktop.click(left + 150, top + 146 + 11)
            wait_until(lambda: self.desktop.geometry(help_window)[3] == 431, what="the thanks open")
            self.desktop.screenshot(f"{language}-help-thanks")
            self.desktop.click(left + 7 + 289 + 10, top - 1 + 8 + 10)  # ×
            wait_until(lambda: not self.desktop.find(f"^{titles['help']}$"), what="the help window closed")

            self.desktop.xdotool("windowactivate", "--sync", window)
            self.desktop.key("t")   # a practice session, ended at once: its review
            # Of the first schedule, a minute a picture: a picture shown for less than a second is
            # not drawn, and a session that drew none has no review.
            wait_counted(self.desktop, self.desktop.geometry(window)[:4], 1.2, 60)
            self.desktop.key("t")
            review = wait_until(lambda: self.desktop.find(f"^{titles['review']}$"), what="the review")[0]
            time.sleep(0.3)
            self.desktop.screenshot(f"{language}-review")
            self.desktop.xdotool("windowactivate", "--sync", review)
            self.desktop.key("Escape")
            wait_until(lambda: not self.desktop.find(f"^{titles['review']}$"), what="the review closed")
            app.close()
        last = {}
        with open(reports, encoding="utf-8") as told:
            for line in told:
                found = re.match(r"text-fit (\S+) (\S+) (.*)$", line.strip())
                if found:
                    last[(found.group(1), found.group(2))] = found.group(3)
        return last

    def test_every_text_fits_its_control_in_every_language(self):
        for language in TITLES:
            with self.subTest(language=language):
                reports = self.run_through_the_texts(language)
                self.assertEqual([c for c in SHOWN if c not in reports], [], "each control was laid out")
                self.assertEqual({c: r for c, r in reports.items() if not r.startswith("fits ")}, {})

    def test_the_language_chosen_in_the_menu_is_kept_for_the_next_start(self):
        first = os.path.join(self.pictures, "a.jpg")
        make_picture(first, 300, 200)
        env = {"XDG_CONFIG_HOME": self.config}
        app = self.launch(last_path=first, env=env)
        window = app.picture_window()
        self.desktop.click(100, 100, button=3)
        menu = wait_until(self.desktop.popup_menu, what="the picture menu")
        mleft, mtop, mwidth, mheight, _ = self.desktop.geometry(menu)
        # The language submenu is the last item; its first entry 中文, then English.
        self.desktop.xdotool("mousemove", mleft + 40, mtop + mheight - 12)
        submenu = wait_until(lambda: [w for w in self.desktop.find(".*") if w != menu and
                                      self.desktop.prop(w, "_NET_WM_NAME") == '"vellora"' and
                                      self.desktop.geometry(w)[4]], what="the language submenu")[0]
        sleft, stop, _, sheight, _ = self.desktop.geometry(submenu)
        self.desktop.click(sleft + 30, stop + sheight * 3 // 4)  # English, the second of two
        retitled = wait_until(lambda: self.desktop.find(r"^Vellora －  Own size: 300  ×200$"),
                              what="the picture window in English")
        self.assertTrue(retitled)
        self.assertGeometry(retitled[-1], (50, 50, 300, 200))
        with open(os.path.join(self.config, "vellora", "settings.ini"), encoding="utf-8") as f:
            settings = f.read()
        self.assertRegex(settings, r"(?m)^language = en$")
        app.close()
        again = self.launch(last_path=first, env=env)
        wait_until(lambda: self.desktop.find(r"^Vellora －  Own size: 300  ×200$"), what="English at the next start")
        again.close()
        self.assertNotIn(window, self.desktop.find(".*"))
