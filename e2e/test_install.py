"""Being installed: `cmake --install` puts the program, its desktop entry, its icons and its
AppStream metainfo and nothing else, all valid; the Debian package holds the same with the
libraries it needs."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BUILD

EXPECTED = {
    "bin/vellora",
    "share/applications/org.vellora.Vellora.desktop",
    "share/metainfo/org.vellora.Vellora.metainfo.xml",
} | {f"share/icons/hicolor/{n}x{n}/apps/vellora.png" for n in (16, 24, 32, 48, 64, 128, 256)}


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


class Install(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="vellora-install-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def test_install_puts_exactly_the_program_and_its_desktop_files_all_valid(self):
        prefix = os.path.join(self.scratch, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                       capture_output=True)
        self.assertEqual(files_under(prefix), EXPECTED)
        desktop = os.path.join(prefix, "share/applications/org.vellora.Vellora.desktop")
        subprocess.run(["desktop-file-validate", desktop], check=True)
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        for line in ("Exec=vellora %f", "Categories=Graphics;Viewer;", "Comment[zh_CN]=",
                     "MimeType=image/jpeg;image/bmp;image/png;image/gif;image/webp;"):
            self.assertIn(line, entry)
        subprocess.run(["appstreamcli", "validate", "--no-net",
                        os.path.join(prefix, "share/metainfo/org.vellora.Vellora.metainfo.xml")],
                       check=True, capture_output=True)
        for n in (16, 48, 256):
            icon = os.path.join(prefix, f"share/icons/hicolor/{n}x{n}/apps/vellora.png")
            size = subprocess.run(["identify", "-format", "%wx%h", icon], check=True,
                                  capture_output=True, text=True).stdout
            self.assertEqual(size, f"{n}x{n}")
        version = subprocess.run([os.path.join(prefix, "bin/vellora"), "--version"],
                                 capture_output=True, text=True)
        self.assertEqual(version.returncode, 0)

    def test_debian_package_holds_the_same_files_and_names_its_libraries(self):
        subprocess.run(["cpack", "-G", "DEB", "-B", self.scratch], cwd=BUILD, check=True,
                       capture_output=True)
        debs = [name for name in os.listdir(self.scratch) if name.endswith("_amd64.deb")]
        self.assertEqual(len(debs), 1)
        self.assertRegex(debs[0], r"^vellora_\d+\.\d+_amd64\.deb$")
        deb = os.path.join(self.scratch, debs[0])
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                                 text=True).stdout
        for library in ("libc6", "libqt6widgets6", "libqt6gui6", "libxcb1"):
            self.assertIn(library, depends)
        root = os.path.join(self.scratch, "root")
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        self.assertEqual(files_under(os.path.join(root, "usr")), EXPECTED)


if __name__ == "__main__":
    unittest.main()
