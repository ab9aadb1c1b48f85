#!/usr/bin/env python3
"""Every test suite that drives the program through the X server is named in
the program suites of tests/CMakeLists.txt (the process layout it writes).

Only those run on a display server of their own: on the display the other
tests share, a window another test maps takes the keyboard focus from the
program or covers the point a click is sent to, and the keys or the click are
lost. A suite drives the program when its fixture derives from the program's
fixtures (program_fixture, item_tree_program_fixture) or holds an X client
(x_window_client), directly or through another fixture, or when one of its
cases makes an X client itself.
"""

import argparse
import os
import re
import sys

from source_blocks import braced_block

PROGRAM_FIXTURES = {'program_fixture', 'item_tree_program_fixture'}
X_CLIENT = 'x_window_client'
CLASS = re.compile(r'\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*(?:public|protected|private)?\s*([\w:]+)')
CASE = re.compile(r'^\s*(TEST|TEST_F|TEST_P)\(\s*(\w+)\s*,', re.MULTILINE)


def read_sources(root):
    texts = {}
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    texts[os.path.relpath(path, root)] = f.read()
    return texts


def program_suites_in(texts):
    """The suites of the sources that drive the program, each with a file of its."""
    bases = {}
    holds_client = set()
    for text in texts.values():
        for match in CLASS.finditer(text):
            name, base = match.group(1), match.group(2).split('::')[-1]
            bases[name] = base
            if X_CLIENT in braced_block(text, match.end()):
                holds_client.add(name)

    def drives(fixture):
        seen = set()
        while fixture and fixture not in seen:
            if fixture in PROGRAM_FIXTURES or fixture in holds_client:
                return True
            seen.add(fixture)
            fixture = bases.get(fixture)
        return False

    suites = {}
    for path, text in sorted(texts.items()):
        for match in CASE.finditer(text):
            macro, suite = match.group(1), match.group(2)
            by_fixture = macro != 'TEST' and drives(suite)
            if by_fixture or X_CLIENT in braced_block(text, match.end()):
                suites.setdefault(suite, path)
    return suites


def listed_program_suites(layout_path):
    with open(layout_path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('program_suites='):
                return set(line.split('=', 1)[1].split())
    return set()


def missing_suites(sources_root, layout_path):
    listed = listed_program_suites(layout_path)
    found = program_suites_in(read_sources(sources_root))
    return {suite: path for suite, path in found.items() if suite not in listed}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--sources', required=True, help='the folder of the test sources')
    parser.add_argument('--layout', required=True, help='the process layout CMake writes')
    arguments = parser.parse_args(argv)
    missing = missing_suites(arguments.sources, arguments.layout)
    for suite, path in sorted(missing.items()):
        print(f'{path}: the suite {suite} drives the program through the X server but is not one of '
              'OXEL_TEST_PROGRAM_SUITES (tests/CMakeLists.txt): it would run on the shared display')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
