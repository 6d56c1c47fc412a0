"""The include-floor check (scripts/include-floors): on small trees of its
own, that it refuses each kind of reach it exists for and lets the allowed
ones pass; and that the repository's tree keeps to its floors.

Usage: include_floors_test.py SCRIPT [unittest arguments]
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# A .clang-tidy whose header filter covers the folders the trees use.
TIDY = ("HeaderFilterRegex: '/(platform|card|check_report|terminal|sim|aiotest|aiosetup|testing|"
        "tests)/"
        "([^/]+/)*[^/]+\\.h$'\n")

# A tree that keeps to its floors: each file and the headers it includes.
BASE = {
    "platform/ports.h": [],
    "card/registers.h": ["platform/ports.h"],
    "terminal/screen.h": ["platform/ports.h"],
    "sim/model/bus.h": ["platform/ports.h"],
    "sim/entry/sim_main.h": ["sim/model/bus.h", "terminal/screen.h"],
    "aiotest/menu.cc": ["card/registers.h", "platform/ports.h", "build_settings.h"],
    "aiotest/main_sim.cc": ["aiotest/menu.h", "sim/entry/sim_main.h"],
    "aiotest/menu.h": [],
    "aiotest/menu_test.cc": ["aiotest/menu.h", "testing/screen.h"],
    "aiosetup/dialog.cc": ["card/registers.h"],
    "check_report/report_json.cc": ["<nlohmann/json.hpp>", "<string>", "platform/ports.h"],
    "testing/screen.h": ["aiotest/menu.h", "sim/model/bus.h"],
    "tests/tools/probe.cc": ["testing/screen.h", "sim/entry/sim_main.h"],
}


def run(files, tidy=TIDY):
    """The check's status and message on a tree of files."""
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        subprocess.run(["git", "init", "-q", str(root)], check=True)
        (root / ".clang-tidy").write_text(tidy)
        for path, includes in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text("".join(
                f"#include {i}\n" if i.startswith("<") else f'#include "{i}"\n' for i in includes))
        done = subprocess.run([sys.executable, SCRIPT, "--root", str(root)],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


class IncludeFloors(unittest.TestCase):
    def test_a_tree_within_its_floors_passes(self):
        status, message = run(BASE)
        self.assertEqual((status, message), (0, ""))

    def test_each_reach_beyond_a_floor_is_refused(self):
        cases = [
            ("a library reaches a floor above it",
             {"terminal/screen.h": ["sim/model/bus.h"]},
             "terminal/screen.h:1: includes sim/model/bus.h: sim/model/ is not beneath terminal/"),
            ("the floor at the bottom reaches up",
             {"platform/ports.h": ["card/registers.h"]},
             "platform/ports.h:1: includes card/registers.h: card/ is not beneath platform/"),
            ("a program reaches into another",
             {"aiosetup/dialog.cc": ["aiotest/menu.h"]},
             "aiosetup/dialog.cc:1: includes aiotest/menu.h: aiotest/ is not beneath aiosetup/"),
            ("product code includes the test support",
             {"aiotest/menu.cc": ["testing/screen.h"]},
             "aiotest/menu.cc:1: includes testing/screen.h: testing/ is not beneath aiotest/"),
            ("a program's library reaches the bench its executable starts",
             {"aiotest/menu.cc": ["sim/entry/sim_main.h"]},
             "aiotest/menu.cc:1: includes sim/entry/sim_main.h: sim/entry/ is not beneath"),
            ("an include of a folder without a row",
             {"aiotest/menu.cc": ["elsewhere/thing.h"]},
             "aiotest/menu.cc:1: includes elsewhere/thing.h, which is in no folder"),
            ("the JSON library outside the folder that owns it",
             {"aiotest/menu.cc": ["<string>", "<nlohmann/json.hpp>"]},
             "aiotest/menu.cc:2: includes <nlohmann/json.hpp>, which only check_report/ may"),
            ("code in a folder without a row",
             {"newlib/thing.cc": ["platform/ports.h"]},
             "newlib/thing.cc: its folder has no row in scripts/include-floors"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                status, message = run({**BASE, **change})
                self.assertEqual(status, 1, message)
                self.assertIn(expected, message)
                self.assertEqual(len(message.splitlines()), 1, message)

    def test_a_header_filter_that_leaves_a_folder_out_is_refused(self):
        status, message = run(BASE, tidy=TIDY.replace("|terminal", ""))
        self.assertEqual(status, 1)
        self.assertEqual(message, ".clang-tidy: HeaderFilterRegex leaves out terminal/\n")

    def test_the_repository_keeps_to_its_floors(self):
        done = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
