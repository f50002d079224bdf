"""Timed practice on the real program: a 30-second session over a folder of three pictures moves
on by itself once its time is over, shows its countdown bar along the picture's bottom edge, and
ends with T in a review window that shows the pictures drawn as thumbnails."""

import os
import tempfile
import unittest

from harness import DesktopTestCase, make_picture, wait_until

# JPEGs: a folder lists its .jpg and .bmp files.
COLOURS = {"red.jpg": (220, 30, 30), "green.jpg": (30, 160, 30), "blue.jpg": (30, 30, 220)}
WIDTH, HEIGHT = 300, 200


def near(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def colour_name(rgb):
    for name, colour in COLOURS.items():
        if near(rgb, colour):
            return name
    return None


def solid_pictures(folder):
    for name, (r, g, b) in COLOURS.items():
        make_picture(os.path.join(folder, name), WIDTH, HEIGHT, draw=f"xc:rgb({r},{g},{b})")


def choose_30_seconds(desktop, at, menu_shown=None):
    """The picture menu's last item but one is the practice submenu (the language's is last); its
    first item, 30 seconds."""
    desktop.click(*at, button=3)
    if menu_shown:
        menu_shown()
    else:
        wait_until(desktop.popup_menu, what="the picture menu")
    desktop.key("Up", "Up", "Right", "Return")


def shown_picture(desktop, name, x=50 + WIDTH * 3 // 4, y=50 + HEIGHT // 2):
    """Which of the pictures shows at a point away from the red disc."""
    return colour_name(desktop.pixel(desktop.pixels(name), x, y))


def countdown_left(desktop, left, top, width, height, name="countdown"):
    """How much of its time the shown picture has left, as its countdown bar shows it: the share
    of the picture's width under the light line over the dark band along its bottom edge (0
    without a bar). The window's border, where it has one, is no part of the picture."""
    shot = desktop.pixels(name)
    light = lambda x, y: min(desktop.pixel(shot, x, y)) > 200
    dark = lambda x, y: max(desktop.pixel(shot, x, y)) < 60
    probe = left + width // 5
    rows = [y for y in range(top + height - 8, top + height - 2) if light(probe, y) and dark(probe, y + 2)]
    if not rows:
        return 0
    along = [x for x in range(left, left + width) if light(x, rows[-1]) and dark(x, rows[-1] + 2)]
    return len(along) / (width - 2 * (along[0] - left))


def wait_counted(desktop, bounds, seconds, picture_seconds):
    """Until the program has counted at least `seconds` of the shown picture's time, as its bar
    shows: a picture counts as drawn only after a second of it, and the program counts the time
    its timer saw pass, which on a loaded machine is less than the time the test slept."""
    wait_until(lambda: 0 < countdown_left(desktop, *bounds) <= 1 - seconds / picture_seconds, timeout=60,
               what=f"{seconds} s of the picture counted")


def assert_session_runs_and_reviews(case, start_name):
    desktop = case.desktop
    first = wait_until(lambda: (lambda n: n if n and n != start_name else None)(shown_picture(desktop, "start")),
                       timeout=30, what="a session's first picture, another than the one shown")
    # The bar along the bottom edge: a light line over a dark band, nearly the whole width at first.
    # It may come a frame after the picture it runs under.
    bottom = 50 + HEIGHT

    def bar():
        shot = desktop.pixels("countdown")
        return desktop.pixel(shot, 60, bottom - 5), desktop.pixel(shot, 60, bottom - 2), shot

    try:
        wait_until(lambda: (lambda light, dark, _: min(light) > 200 and max(dark) < 60)(*bar()),
                   timeout=10, what="the countdown bar")
    except AssertionError:
        pass
    light, dark, shot = bar()
    case.assertTrue(min(light) > 200 and max(dark) < 60, (light, dark))
    case.assertEqual(colour_name(desktop.pixel(shot, 60, bottom - 12)), first, "the picture above the bar")
    # The picture changes by itself once its 30 seconds have passed (a loaded machine's timer may
    # fire late, never early).
    second = wait_until(lambda: (lambda n: n if n and n != first else None)(shown_picture(desktop, "next")),
                        timeout=90, interval=0.5, what="the next picture after 30 s")
    wait_counted(desktop, (50, 50, WIDTH, HEIGHT), 1.5, 30)
    desktop.key("t")
    review = wait_until(lambda: desktop.find(r"^练习回顾$"), timeout=30, what="the review window")[-1]
    left, top, _, _, _ = desktop.geometry(review)

    def thumbnails():
        # 104 wide from 8, 8 apart, their pictures 69 high at the foot of 78 from 52.
        shot = desktop.pixels("review")
        return [colour_name(desktop.pixel(shot, left + 8 + k * 112 + 52, top + 52 + 50)) for k in range(2)]

    try:
        wait_until(lambda: thumbnails() == [first, second], timeout=30, what="the thumbnails drawn")
    except AssertionError:
        case.assertEqual(thumbnails(), [first, second])
    # The session is over: no bar over the picture any more.
    wait_until(lambda: colour_name(desktop.pixel(desktop.pixels("after"), 60, 50 + HEIGHT - 3)) == second,
               timeout=30, what="the bar gone")
    desktop.key("Escape")
    wait_until(lambda: not desktop.find(r"^练习回顾$"), what="the review window closed")


class Practice(DesktopTestCase):
    compositor = False

    def test_a_30_second_session_moves_on_by_itself_and_ends_in_a_review(self):
        folder = tempfile.mkdtemp(prefix="practice-", dir=self.pictures)
        solid_pictures(folder)
        config = tempfile.mkdtemp(prefix="config-", dir=self.pictures)
        app = self.launch(last_path=os.path.join(folder, "red.jpg"), env={"XDG_CONFIG_HOME": config})
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, WIDTH, HEIGHT))
        choose_30_seconds(self.desktop, (50 + WIDTH // 2, 50 + HEIGHT // 2))
        assert_session_runs_and_reviews(self, "red.jpg")
        with open(os.path.join(config, "vellora", "练习记录.txt"), encoding="utf-8") as history:
            self.assertRegex(history.read(), r"^\d{4}-\d\d-\d\d \d\d:\d\d\t30 秒\t2\t0\.\d\n$")


if __name__ == "__main__":
    unittest.main()
