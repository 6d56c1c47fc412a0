"""Prints the unittest cases of a test script, one "Class.method" a line, so
that CMake can register each as a ctest test of its own. The script is
imported, not run: its module-level code must not need its arguments."""

import importlib.util
import os
import sys
import unittest


def cases(path):
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    name = os.path.splitext(os.path.basename(path))[0]
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    pending = [unittest.defaultTestLoader.loadTestsFromModule(module)]
    while pending:
        suite = pending.pop(0)
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                pending.append(test)
            else:
                # "module.Class.method": the module is the script itself.
                yield test.id().split(".", 1)[1]


if __name__ == "__main__":
    for case in cases(sys.argv[1]):
        print(case)
