#!/usr/bin/env python3
"""The README's table of environment variables against the variables the
program's sources read.

A variable counts as read when a product source (C and C++ outside tests/,
bench/ and build folders) passes it to getenv or secure_getenv: as a string
literal, as a constant defined as a string somewhere in the product sources
("constexpr const char* cards_variable = "..."" read through
getenv(simulation::cards_variable)), or through a helper of the same file that
hands its one text parameter to getenv (environment("HOME")). A getenv whose
variable cannot be named that way is a fault too, so that no new way of
reading the environment slips past the table.

The table lies between the markers below; each row's first cell holds the
variable in backquotes.

Exit status 0 when both sides name the same variables, 1 with one line per
fault otherwise.
"""

import argparse
import os
import re
import sys

from source_blocks import braced_block

TABLE_BEGIN = '<!-- environment:begin (checked by scripts/check_readme_environment.py) -->'
TABLE_END = '<!-- environment:end -->'
SOURCE_ENDINGS = ('.cpp', '.cc', '.c', '.h', '.hpp', '.inl')
SKIPPED_TOP_FOLDERS = {'tests', 'bench', '.git'}

NAME = r'[A-Za-z_][A-Za-z0-9_]*'
GETENV_LITERAL = re.compile(r'\b(?:secure_)?getenv\s*\(\s*"([^"]*)"\s*\)')
GETENV_IDENTIFIER = re.compile(r'\b(?:secure_)?getenv\s*\(\s*((?:' + NAME + r'\s*::\s*)*' + NAME + r')\s*\)')
CONSTANT = re.compile(r'\bconst\b[^;=(){}]*?\b(' + NAME + r')\s*(?:=|\{)\s*"([A-Za-z_][A-Za-z0-9_]*)"')
HELPER = re.compile(r'\b(' + NAME + r')\s*\(\s*const\s+char\s*\*\s*(' + NAME + r')\s*\)\s*(?:const\s*)?\{')
ROW_NAME = re.compile(r'^\|\s*`([^`]+)`')


def without_comments(text):
    """The text with its comments blanked (line breaks kept, so that line
    numbers hold) and its string and character literals left as they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            out.append(' ' * (end - i))
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(''.join(ch if ch == '\n' else ' ' for ch in text[i:end]))
            i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def product_sources(root):
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == '.':
            dirs[:] = [d for d in dirs if d not in SKIPPED_TOP_FOLDERS and not d.startswith('build')
                       and not d.startswith('.')]
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(folder, name)


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def variables_read(root):
    """({variable: first 'path:line' that reads it}, [faults])."""
    # Constants are looked for in every source; only the sources that name
    # getenv are read closely (their comments blanked).
    texts, constants = {}, {}
    for path in product_sources(root):
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        if 'getenv' in text:
            text = without_comments(text)
            texts[os.path.relpath(path, root)] = text
        if '"' in text:
            for m in CONSTANT.finditer(text):
                constants.setdefault(m.group(1), set()).add(m.group(2))

    found, faults = {}, []

    def note(variable, where):
        found.setdefault(variable, where)

    for path, text in texts.items():
        helpers, helper_spans = {}, []
        for m in HELPER.finditer(text):
            body = braced_block(text, m.end() - 1)
            if re.search(r'\b(?:secure_)?getenv\s*\(\s*' + m.group(2) + r'\s*\)', body):
                helpers[m.group(1)] = m.group(2)
                helper_spans.append((m.end() - 1, m.end() - 1 + len(body), m.group(2)))
        for m in GETENV_LITERAL.finditer(text):
            note(m.group(1), f'{path}:{line_of(text, m.start())}')
        for m in GETENV_IDENTIFIER.finditer(text):
            name = re.split(r'\s*::\s*', m.group(1))[-1]
            where = f'{path}:{line_of(text, m.start())}'
            if any(begin <= m.start() < end and name == parameter for begin, end, parameter in helper_spans):
                continue  # a helper's parameter: the helper's calls name the variables
            if name in constants:
                for variable in sorted(constants[name]):
                    note(variable, where)
            else:
                faults.append(f'{where}: getenv({m.group(1)}) reads a variable this check cannot name '
                              f'(pass a string literal or a constant defined as one)')
        for helper in helpers:
            for m in re.finditer(r'\b' + helper + r'\s*\(\s*"([^"]*)"\s*\)', text):
                note(m.group(1), f'{path}:{line_of(text, m.start())}')
            for m in re.finditer(r'\b' + helper + r'\s*\(\s*(?!")(?!const\b)([^)\s][^)]*)\)', text):
                argument = m.group(1).strip()
                if argument in constants:
                    for variable in sorted(constants[argument]):
                        note(variable, f'{path}:{line_of(text, m.start())}')
                elif argument != helpers[helper]:
                    faults.append(f'{path}:{line_of(text, m.start())}: {helper}({argument}) reads a variable '
                                  f'this check cannot name')
    return found, faults


def readme_variables(readme):
    """({variable: README line}, [faults])."""
    with open(readme, encoding='utf-8') as f:
        lines = f.read().split('\n')
    try:
        begin = lines.index(TABLE_BEGIN)
        end = lines.index(TABLE_END, begin)
    except ValueError:
        return {}, [f'{readme}: no table of environment variables between "{TABLE_BEGIN}" and "{TABLE_END}"']
    names, faults = {}, []
    for number in range(begin + 1, end):
        m = ROW_NAME.match(lines[number])
        if not m:
            continue
        if m.group(1) in names:
            faults.append(f'{readme}:{number + 1}: {m.group(1)} has a second row')
        names.setdefault(m.group(1), number + 1)
    if not names:
        faults.append(f'{readme}: the table of environment variables has no rows')
    return names, faults


def check(root, readme):
    read, faults = variables_read(root)
    listed, readme_faults = readme_variables(readme)
    faults += readme_faults
    for variable in sorted(set(read) - set(listed)):
        faults.append(f'{variable} is read by the program ({read[variable]}) but missing from the README\'s '
                      f'table of environment variables')
    if listed:
        for variable in sorted(set(listed) - set(read)):
            faults.append(f'{readme}:{listed[variable]}: {variable} is in the table of environment variables, '
                          f'but no product source reads it')
    return read, faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', required=True, help='the checkout')
    parser.add_argument('--readme', required=True, help='README whose table is checked')
    args = parser.parse_args(argv)
    read, faults = check(args.root, args.readme)
    for fault in faults:
        print(fault)
    if not faults:
        print(f'{len(read)} environment variables read by the program, each in the README\'s table')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
