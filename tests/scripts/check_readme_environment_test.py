#!/usr/bin/env python3
"""The README's environment check on small trees written for each case."""

import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'scripts'))
import check_readme_environment as check  # noqa: E402

# One source per way of reading a variable.
SOURCES = {
    'platform/a/literal.cpp': 'const char* p = std::getenv("LITERAL_VAR");\n',
    'platform/b/named.h': 'namespace sim {\ninline constexpr const char* cards_variable = "NAMED_VAR";\n}\n',
    'platform/b/named.cpp': 'const char* t = std::getenv(sim::cards_variable);\n',
    'oxel/c/helper.cpp': ('std::string environment(const char* name) {\n'
                          '  const char* text = std::getenv(name);\n  return text ? text : "";\n}\n'
                          'std::string home() { return environment("HELPER_VAR"); }\n'),
    'source/d/secure.c': 'char* s = secure_getenv("SECURE_VAR");\n',
}
ALL = ['HELPER_VAR', 'LITERAL_VAR', 'NAMED_VAR', 'SECURE_VAR']


def readme_of(names, begin=check.TABLE_BEGIN, end=check.TABLE_END):
    rows = '\n'.join(f'| `{n}` | what | text | `{n}=1` |' for n in names)
    return (f'# Title\n\n| Variable | What | Format | Example |\n{begin}\n|---|---|---|---|\n{rows}\n{end}\n'
            '\nAfter the table, `NOT_A_ROW` is only mentioned.\n')


class ReadmeEnvironmentCheck(unittest.TestCase):
    def run_check(self, sources, readme):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for path, text in sources.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write(readme)
        out = io.StringIO()
        with redirect_stdout(out):
            status = check.main(['--root', root, '--readme', os.path.join(root, 'README.md')])
        return status, out.getvalue().strip().split('\n')

    def test_every_way_of_reading_is_found_and_a_full_table_passes(self):
        status, lines = self.run_check(SOURCES, readme_of(ALL))
        self.assertEqual(status, 0, lines)
        self.assertIn('4 environment variables', lines[0])

    def test_a_variable_missing_from_either_side_fails_naming_it(self):
        cases = [
            # (README rows, words every fault line holds, fault count)
            (['HELPER_VAR', 'LITERAL_VAR', 'SECURE_VAR'], ['NAMED_VAR', 'platform/b/named.cpp:1', 'missing'], 1),
            (['LITERAL_VAR', 'NAMED_VAR', 'SECURE_VAR'], ['HELPER_VAR', 'oxel/c/helper.cpp:5', 'missing'], 1),
            (ALL + ['GONE_VAR'], ['GONE_VAR', 'no product source reads it'], 1),
            (['HELPER_VAR', 'LITERAL_VAR', 'NAMED_VAR'], ['SECURE_VAR', 'missing'], 1),
        ]
        for rows, words, count in cases:
            with self.subTest(rows=rows):
                status, lines = self.run_check(SOURCES, readme_of(rows))
                self.assertEqual(status, 1)
                self.assertEqual(len(lines), count, lines)
                for word in words:
                    self.assertIn(word, lines[0])

    def test_tests_benches_and_comments_do_not_count(self):
        sources = dict(SOURCES)
        sources['tests/a/x_test.cpp'] = 'setenv("TEST_ONLY", "1", 1); std::getenv("TEST_ONLY");\n'
        sources['bench/b/y.cpp'] = 'std::getenv("BENCH_ONLY");\n'
        sources['build/test/z.cpp'] = 'std::getenv("BUILT_ONLY");\n'
        sources['oxel/e/comment.cpp'] = ('// std::getenv("IN_LINE_COMMENT")\n/* getenv("IN_BLOCK")\n*/\n'
                                         'const char* s = "getenv(\\"IN_STRING\\")";\n')
        status, lines = self.run_check(sources, readme_of(ALL))
        self.assertEqual(status, 0, lines)

    def test_a_read_the_check_cannot_name_is_a_fault(self):
        sources = dict(SOURCES)
        sources['oxel/f/indirect.cpp'] = 'const char* v = pick();\nconst char* t = std::getenv(v);\n'
        status, lines = self.run_check(sources, readme_of(ALL))
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn('oxel/f/indirect.cpp:2', lines[0])
        self.assertIn('cannot name', lines[0])

    def test_a_readme_without_the_table_or_with_a_row_twice_fails(self):
        status, lines = self.run_check(SOURCES, readme_of(ALL, begin='<!-- other -->'))
        self.assertEqual(status, 1)
        self.assertIn('no table of environment variables', lines[0])
        status, lines = self.run_check(SOURCES, readme_of(ALL + ['NAMED_VAR']))
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn('NAMED_VAR has a second row', lines[0])


if __name__ == '__main__':
    unittest.main()
