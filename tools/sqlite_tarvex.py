#!/usr/bin/env python3
"""The SQLite collation LATIN1_GENERAL_CI_AI as the program registers it, for scripts that write a TARVEX
database: the customer-name index uses it, so inserting customers or rebuilding indexes needs it.

    tools/sqlite_tarvex.py DB < script.sql     # runs the SQL script on DB with the collation registered

Two texts compare as the program compares them: without trailing blanks, decomposed (NFD), combining marks
removed, case folded, then code point by code point, so rows written here sort as the program sorts them.
"""
import sqlite3
import sys
import unicodedata

COLLATION = 'LATIN1_GENERAL_CI_AI'


def fold(text):
    decomposed = unicodedata.normalize('NFD', text.rstrip(' '))
    return ''.join(c for c in decomposed if unicodedata.category(c) != 'Mn').casefold()


def compare(a, b):
    a, b = fold(a), fold(b)
    return (a > b) - (a < b)


def register(db):
    db.create_collation(COLLATION, compare)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: sqlite_tarvex.py DB < script.sql')
    db = sqlite3.connect(sys.argv[1], isolation_level=None)
    register(db)
    db.executescript(sys.stdin.read())
    db.close()


if __name__ == '__main__':
    main()
