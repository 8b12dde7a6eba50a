#!/usr/bin/env python3
# Independent writer of phoneme tables (".ptable"): a meta stream of one
# table written member by member.
#   phonemes.py ptable [CASE] [--no-symbol-text] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Class, Sym, main, writer  # noqa: E402

PTABLE_CLASSES = [
    Class('AnimOrChore', [('mhAnim', 'Handle<Animation>'), ('mhChore', 'Handle<Chore>')]),
    Class('PhonemeTable::PhonemeEntry', [('mAnimation', 'AnimOrChore'), ('mRelativePriority', 'int')]),
    Class('PhonemeTable', [('mName', 'String', 0x20),
                           ('mAnimations', 'Map<Symbol, PhonemeTable::PhonemeEntry>')]),
]

# The twelve phonemes of a new table; the file names four of them and a new one.
PHONEMES = ['AA', 'EE', 'I', 'O', 'U', 'MM', 'FV', 'TH', 'LL', 'NN', 'SH', 'Default']


def entries(case):
    given = {
        'AA': {'mAnimation': {'mhAnim': 'mouth_aa.anm'}, 'mRelativePriority': 3},
        'MM': {'mAnimation': {'mhChore': 'mouth_mm.chore'}, 'mRelativePriority': -2},
        'Default': {'mAnimation': {'mhAnim': 'mouth_rest.anm'}, 'mRelativePriority': 0},
        'Click': {'mAnimation': {'mhAnim': 'click.anm', 'mhChore': 'click.chore'}, 'mRelativePriority': 10},
    }
    if case == 'whole':
        # Every default phoneme present, as a table the engine writes has them.
        for p in PHONEMES:
            given.setdefault(p, {'mAnimation': {}, 'mRelativePriority': 0})
    return {Sym(k): v for k, v in given.items()}


def ptable(case):
    w = writer(PTABLE_CLASSES)
    w.write('PhonemeTable', {'mName': 'hero.ptable', 'mAnimations': entries(case)})
    return w.bytes()


if __name__ == '__main__':
    main({'ptable': ptable}, sys.argv)
