#!/usr/bin/env python3
"""Prints the tests of Python test modules, one 'module.Class.method' a line, as CMake registers
them: every method whose name starts with 'test' in every top-level class. The modules are read,
not imported, so listing runs nothing of theirs."""
import ast
import os
import sys


def tests_of(path):
    module = os.path.splitext(os.path.basename(path))[0]
    with open(path, encoding="utf-8") as source:
        tree = ast.parse(source.read(), filename=path)
    for node in tree.body:
        if not isinstance(node, ast.ClassDef):
            continue
        for item in node.body:
            if isinstance(item, ast.FunctionDef) and item.name.startswith("test"):
                yield f"{module}.{node.name}.{item.name}"


def main(paths):
    for path in paths:
        for test in tests_of(path):
            print(test)


if __name__ == "__main__":
    main(sys.argv[1:])
