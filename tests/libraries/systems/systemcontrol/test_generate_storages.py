#!/usr/bin/env python3
"""The storage generator on a copy of its folder layout: it writes every generated file, --check
finds a stale one without writing, and an unknown argument is refused before anything is
written."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = "libraries/systems/systemcontrol/generator/generate_storages.py"


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        source_root = os.environ.get("GV_SOURCE_DIR") or os.path.abspath(
            os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        os.makedirs(os.path.join(self.root, os.path.dirname(GENERATOR)))
        os.makedirs(os.path.join(self.root, "app", "inspection"))
        shutil.copy(os.path.join(source_root, GENERATOR), os.path.join(self.root, GENERATOR))

    def tearDown(self):
        self.tmp.cleanup()

    def run_generator(self, *arguments):
        return subprocess.run([sys.executable, os.path.join(self.root, GENERATOR), *arguments],
                              capture_output=True, text=True)

    def generated(self):
        folders = [os.path.join(self.root, "libraries/systems/systemcontrol"),
                   os.path.join(self.root, "app/inspection")]
        files = {}
        for folder in folders:
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                if os.path.isfile(path):
                    with open(path, encoding="utf-8") as f:
                        files[path] = f.read()
        return files

    def test_writes_every_file_and_then_checks_clean(self):
        self.assertEqual(self.run_generator().returncode, 0)
        names = sorted(os.path.basename(p) for p in self.generated())
        self.assertEqual(names, ["systemcapsstorage.cpp", "systemcapsstorage.h", "systemdatastorage.cpp",
                                 "systemdatastorage.h", "systemvalueqmlfacades.cpp", "systemvalueqmlfacades.h"])
        self.assertEqual(self.run_generator("--check").returncode, 0)

    def test_check_finds_a_stale_file_and_writes_nothing(self):
        self.assertEqual(self.run_generator().returncode, 0)
        stale = os.path.join(self.root, "app/inspection/systemvalueqmlfacades.h")
        with open(stale, "a", encoding="utf-8") as f:
            f.write("// edited by hand\n")
        before = self.generated()
        result = self.run_generator("--check")
        self.assertEqual(result.returncode, 1)
        self.assertIn("systemvalueqmlfacades.h", result.stdout)
        self.assertNotIn("systemdatastorage.h", result.stdout)
        self.assertEqual(self.generated(), before)

    def test_check_of_missing_files_fails(self):
        self.assertEqual(self.run_generator("--check").returncode, 1)
        self.assertEqual(self.generated(), {})

    def test_unknown_argument_is_refused_before_writing(self):
        for arguments in (["--chek"], ["--check", "extra"], ["write"]):
            result = self.run_generator(*arguments)
            self.assertEqual(result.returncode, 2, arguments)
            self.assertEqual(self.generated(), {}, arguments)


if __name__ == "__main__":
    unittest.main()
