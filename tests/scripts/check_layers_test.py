#!/usr/bin/env python3
"""The layers check on small trees of areas written for each case."""

import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'scripts'))
import check_layers  # noqa: E402


class LayersCheck(unittest.TestCase):
    def run_check(self, declarations, files, readme=None, write_readme=False):
        """Runs the check on a tree made of `files` ({path: text}) whose map holds
        `declarations` ({area: (folders, uses[, include folders])}); returns
        (status, output lines)."""
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in files.items():
            os.makedirs(os.path.join(self.root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(self.root, path), 'w') as f:
                f.write(text)
        map_path = os.path.join(self.root, 'oxel_areas.txt')
        with open(map_path, 'w') as f:
            f.write('# map\n')
            for name, (folders, uses, *includes) in declarations.items():
                includes = includes[0] if includes else []
                f.write(f'{name}|{",".join(folders)}|{",".join(uses)}|{",".join(includes)}\n')
        args = ['--map', map_path, '--root', self.root]
        if readme is not None:
            self.readme = os.path.join(self.root, 'README.md')
            with open(self.readme, 'w') as f:
                f.write(readme)
            args += ['--readme', self.readme] + (['--write-readme'] if write_readme else [])
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_layers.main(args)
        return status, out.getvalue().splitlines()

    # low <- mid <- top: top uses mid only, and reaches low through it.
    LAYERS = {'low': (['low'], []), 'mid': (['mid', 'mid/more'], ['low']), 'top': (['top'], ['mid'])}

    def test_declared_includes_pass_and_undeclared_ones_are_reported(self):
        cases = [
            # (file, text, fault expected in the output or None)
            ('mid/m.cpp', '#include "low/l.h"\n', None),
            ('mid/more/m2.cpp', '#include "mid/m.h"\n#include "l.h"\n', None),  # no such file: skipped
            ('top/t.cpp', '#include "low/l.h"\n', None),  # reached through mid
            ('top/u.cpp', '#include "../mid/m.h"\n', None),  # relative path
            ('low/l.cpp', '#include <vector>\n#include "generated.h"\n', None),
            ('low/bad.cpp', '// x\n  #  include "mid/m.h"\n',
             'low/bad.cpp:2: includes "mid/m.h" of mid, which low does not use (USES)'),
            ('mid/up.h', '#include "top/t.h"\n',
             'mid/up.h:1: includes "top/t.h" of top, which mid does not use (USES)'),
            ('low/stray.cpp', '#include "low/sub/x.h"\n',
             'low/stray.cpp:1: includes "low/sub/x.h", which is in no area'),
        ]
        base = {'low/l.h': '', 'mid/m.h': '', 'top/t.h': '', 'low/sub/x.h': ''}
        for path, text, fault in cases:
            with self.subTest(path=path):
                status, lines = self.run_check(self.LAYERS, {**base, path: text})
                if fault is None:
                    self.assertEqual(status, 0, lines)
                else:
                    self.assertEqual(status, 1)
                    self.assertEqual(lines, [fault])

    def test_includes_under_an_area_include_folder_are_checked(self):
        # lib's headers are included as "ox/cal/x.h" from lib/include.
        declarations = {'lib': (['lib/src', 'lib/include/ox/cal'], [], ['lib/include']),
                        'user': (['user'], ['lib']), 'other': (['other'], [])}
        base = {'lib/include/ox/cal/x.h': '', 'lib/src/x.cpp': '#include "ox/cal/x.h"\n'}
        cases = [
            ('user/u.cpp', '#include "ox/cal/x.h"\n', None),
            ('other/o.cpp', '#include "ox/cal/x.h"\n',
             'other/o.cpp:1: includes "ox/cal/x.h" of lib, which other does not use (USES)'),
            ('other/p.cpp', '#include "ox/cal/missing.h"\n', None),  # no such file: a system header
        ]
        for path, text, fault in cases:
            with self.subTest(path=path):
                status, lines = self.run_check(declarations, {**base, path: text})
                if fault is None:
                    self.assertEqual(status, 0, lines)
                else:
                    self.assertEqual((status, lines), (1, [fault]))

    def test_cycles_between_areas_are_reported(self):
        declarations = {'a': (['a'], ['b']), 'b': (['b'], ['c']), 'c': (['c'], ['a']),
                        'd': (['d'], ['d']), 'e': (['e'], ['a'])}
        status, lines = self.run_check(declarations, {'a/x.cpp': '#include "b/y.h"\n', 'b/y.h': ''})
        self.assertEqual(status, 1)
        self.assertCountEqual(lines, [
            'cycle between areas: a, b, c reach each other through USES',
            'cycle between areas: d reach each other through USES'])

    def test_a_folder_claimed_by_two_areas_is_reported(self):
        status, lines = self.run_check({'a': (['f'], []), 'b': (['f'], [])}, {'f/x.h': ''})
        self.assertEqual(status, 1)
        self.assertEqual(lines, ['f: folder of both a and b'])

    def test_readme_table_must_match_the_declarations(self):
        files = {'low/l.h': ''}
        stale = f'# Layout\n{check_layers.TABLE_BEGIN}\n| old |\n{check_layers.TABLE_END}\nend\n'
        status, lines = self.run_check(self.LAYERS, files, readme=stale)
        self.assertEqual(status, 1)
        self.assertIn('the table of layers differs', lines[0])
        self.assertIn('| 2 | `top` | `top` | mid |', lines)

        status, _ = self.run_check(self.LAYERS, files, readme=stale, write_readme=True)
        self.assertEqual(status, 0)
        with open(self.readme) as f:
            written = f.read()
        self.assertTrue(written.startswith('# Layout\n') and written.endswith('end\n'))
        self.assertIn('| 0 | `low` | `low` | - |\n| 1 | `mid` | `mid`, `mid/more` | low |', written)
        status, lines = self.run_check(self.LAYERS, files, readme=written)
        self.assertEqual((status, lines[-1:]), (0, ['3 areas in 3 layers, no undeclared include, no cycle']))

        status, lines = self.run_check(self.LAYERS, files, readme='# no table\n')
        self.assertEqual(status, 1)
        self.assertIn('no table of layers', lines[0])


if __name__ == '__main__':
    unittest.main()
