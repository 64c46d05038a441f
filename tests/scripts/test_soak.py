#!/usr/bin/env python3
"""scripts/soak: its data-folder checker on small fixture trees, and two real
cycles with a fixed seed on a build's executables.

  test_soak.py Checker            the checker alone
  test_soak.py Cycles BUILD_DIR   two cycles with BUILD_DIR's executables
"""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts/soak"


def load_soak():
    loader = importlib.machinery.SourceFileLoader("soak", str(SCRIPT))
    spec = importlib.util.spec_from_loader("soak", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


soak = load_soak()

# Three versions of a three-file tree; b does not change from 2 to 3.
MANIFESTS = {
    1: {"a": "a1", "b": "b1", "c": "c1"},
    2: {"a": "a2", "b": "b2", "c": "c2"},
    3: {"a": "a3", "b": "b2", "c": "c3"},
}


class Checker(unittest.TestCase):
    def test_states_of_a_data_folder(self):
        cases = [
            # version text, tree, from, to, kind, words in the detail
            ("1", MANIFESTS[1], 1, 2, "previous", "v1"),
            ("2", MANIFESTS[2], 1, 2, "current", "v2"),
            ("2\n", MANIFESTS[2], 1, 2, "current", "v2"),
            # an intermediate version of a two-package pass, whole
            ("2", MANIFESTS[2], 1, 3, "previous", "v2"),
            # an unpack cut short, still marked old: the next start redoes it
            ("1", {"a": "a2", "b": "b1", "c": "c1"}, 1, 2, "partial", "marked v1, 1 of 3 files already v2's"),
            ("2", {"a": "a3", "b": "b2", "c": "c2"}, 2, 3, "partial", "marked v2, 2 of 3 files already v3's"),
            # marked new while some files are old, cut short or missing
            ("2", {"a": "a2", "b": "b2", "c": "c1"}, 1, 2, "MIXED", "1 of 3 files are not v2's, e.g. c"),
            ("3", {"a": "a3", "b": "b2", "c": "half"}, 2, 3, "MIXED", "1 damaged"),
            ("2", {"a": "a2", "b": "b2"}, 1, 2, "MIXED", "e.g. c"),
            # a version file nobody wrote
            ("", MANIFESTS[1], 1, 2, "broken", "''"),
            ("two", MANIFESTS[2], 1, 2, "broken", "'two'"),
            (None, MANIFESTS[1], 1, 2, "broken", "None"),
            ("3", MANIFESTS[3], 1, 2, "broken", "expected 1..2"),
            ("1", MANIFESTS[1], 2, 3, "broken", "expected 2..3"),
        ]
        for text, tree, frm, to, kind, words in cases:
            with self.subTest(text=text, tree=tree, frm=frm, to=to):
                state = soak.classify(text, tree, MANIFESTS, frm, to)
                self.assertEqual(state.kind, kind, str(state))
                self.assertIn(words, state.detail)

    def test_downloaded_files_override_the_package_and_the_version_file_counts_by_value(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)

            def write(path, text):
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)

            packages = {}
            for v in (1, 2):
                packages[v] = tmp / f"package-v{v}"
                write(packages[v] / "data/res/version.txt", f"{v}\n")
                write(packages[v] / "data/lua64/main.lua", f"main {v}")
                write(packages[v] / "data/res/lan/text.json", f"text {v}")
            versions = soak.Versions(packages)
            data = tmp / "data"
            # Nothing downloaded yet: the installed package, version 1.
            self.assertEqual(versions.state(data, 1, 2).kind, "previous")
            write(data / "data/lua64/main.lua", "main 2")
            self.assertEqual(versions.state(data, 1, 2).kind, "partial")
            write(data / "data/res/version.txt", "2")
            self.assertEqual(versions.state(data, 1, 2).kind, "MIXED")
            write(data / "data/res/lan/text.json", "text 2")
            self.assertEqual(versions.state(data, 1, 2).kind, "current")
            write(data / "data/res/lan/text.json", "text")  # cut short by a kill
            self.assertIn("1 damaged", versions.state(data, 1, 2).detail)


class Cycles(unittest.TestCase):
    build = None

    def test_two_cycles_with_a_fixed_seed_end_current(self):
        tools = [Path(self.build or "") / f"apps/{t}/{t}" for t in ("cellars", "cellars-pack", "cellars-devserver")]
        missing = [str(t) for t in tools if not os.access(t, os.X_OK)]
        if not self.build or missing:
            self.skipTest(f"no built tools: {', '.join(missing) or 'no build folder given'}")
        with tempfile.TemporaryDirectory() as work:
            # Seed 13: 2->3 with one server error, a game server that drops
            # after two answers and a kill in the download, then 1->2 with one
            # server error, a game server that drops after each answer and a
            # kill in the game.
            run = subprocess.run([sys.executable, str(SCRIPT), "--cycles", "2", "--seed", "13", "--stages",
                                  "download,game", "--files", "40", "--bin", self.build, "--work", work],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        out = run.stdout
        self.assertEqual(run.returncode, 0, out)
        for line in ("== soak: 2 cycles", "directions            1->2 1, 2->3 1", "download faults       status500 2",
                     "after the restart     current 2", "game exchange         ok 2, failed 0", "failures              none"):
            self.assertIn(line, out)
        self.assertIn("game faults           drop 1, drop-2 1", out)
        self.assertRegex(out, r"reconnects [1-9]")
        self.assertRegex(out, r"kills by stage +\w+ \d")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "Cycles":
        Cycles.build = sys.argv.pop(2)
    unittest.main(verbosity=2)
