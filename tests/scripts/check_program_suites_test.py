#!/usr/bin/env python3
"""The program suites check on small source trees written for each case."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'scripts'))
import check_program_suites as check  # noqa: E402

FIXTURES = {
    'source/program_run.h': 'class program_fixture : public ::testing::Test {\n protected:\n  int ports_;\n};\n',
    'source/item_tree_program.h': ('class item_tree_program_fixture : public program_fixture {\n'
                                   '  x_window_client x_;\n};\n'),
}

# Each tree's test file, and the suites of it that drive the program.
CASES = [
    ('a fixture of the program',
     'class seam : public oxel::test::item_tree_program_fixture {};\nTEST_F(seam, clicks) {\n  x_.raise(1);\n}\n',
     {'seam'}),
    ('a fixture of a fixture of the program',
     ('class page : public program_fixture {\n protected:\n  void SetUp() override {}\n};\n'
      'class page_more : public page {};\nTEST_F(page_more, types) {}\n'),
     {'page_more'}),
    ('a fixture of its own holding an X client',
     ('class restarts : public ::testing::Test {\n  oxel::test::x_window_client x;\n};\n'
      'TEST_F(restarts, after_a_change) {}\n'),
     {'restarts'}),
    ('a plain case making an X client, beside one that does not',
     ('TEST(change, restarts) {\n  oxel::test::x_window_client x;\n  if (x.is_open()) {\n  }\n}\n'
      'TEST(change, keeps_the_name) {\n  EXPECT_EQ(1, 1);\n}\nTEST(other, reads) {\n  EXPECT_EQ(2, 2);\n}\n'),
     {'change'}),
    ('suites that never reach the display',
     ('class model_test : public ::testing::Test {\n  int program_fixture_count_;\n};\n'
      'TEST_F(model_test, loads) {}\nclass params : public ::testing::TestWithParam<int> {};\n'
      'TEST_P(params, each) {}\n'),
     set()),
]


class ProgramSuitesCheck(unittest.TestCase):
    def tree(self, test_source, listed):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        sources = os.path.join(root, 'tests')
        for path, text in {**FIXTURES, 'source/case_test.cpp': test_source}.items():
            os.makedirs(os.path.join(sources, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(sources, path), 'w') as f:
                f.write(text)
        layout = os.path.join(root, 'process_layout.txt')
        with open(layout, 'w') as f:
            f.write('own_process_cases=a.b\nalone_suites=other\nprogram_suites=' + ' '.join(listed) + '\n')
        return sources, layout

    def test_finds_the_suites_that_drive_the_program(self):
        for what, source, driving in CASES:
            with self.subTest(what):
                sources, layout = self.tree(source, [])
                self.assertEqual(set(check.missing_suites(sources, layout)), driving)

    def test_a_listed_suite_passes_and_an_unlisted_one_fails_the_run(self):
        source = CASES[0][1] + CASES[3][1]
        for listed, status in [(['seam', 'change'], 0), (['seam'], 1), (['change', 'other'], 1), ([], 1)]:
            with self.subTest(listed=listed):
                sources, layout = self.tree(source, listed)
                self.assertEqual(check.main(['--sources', sources, '--layout', layout]), status)

    def test_an_unlisted_suite_is_named_with_its_file(self):
        sources, layout = self.tree(CASES[1][1], ['page'])
        self.assertEqual(check.missing_suites(sources, layout), {'page_more': os.path.join('source', 'case_test.cpp')})


if __name__ == '__main__':
    unittest.main()
