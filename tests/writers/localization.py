#!/usr/bin/env python3
# Independent writers of the language files: language databases ".landb",
# classic language databases ".langdb" and the lookup map ".llm", each a meta
# stream holding one object written member by member.
#   localization.py {landb|langdb|llm} [CASE] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Class, F_BASE_CLASS, main, writer  # noqa: E402

UID_CLASSES = [
    Class('UID::Owner', [('miUniqueID', 'int')]),
    Class('UID::Generator', [('miNextUniqueID', 'int')]),
]

LOCALIZATION_CLASSES = [
    Class('LocalizeInfo', [('mFlags', 'Flags')]),
    Class('LanguageResLocal', [('mPrefix', 'String'), ('mText', 'String'), ('mLocalInfo', 'LocalizeInfo', 0x20)]),
    Class('LanguageRes', [
        ('mID', 'unsigned long', 0x20),
        ('mIDAlias', 'unsigned long'),
        ('mhAnimation', 'Handle<Animation>'),
        ('mhVoiceData', 'Handle<SoundData>'),
        ('mLocalData', 'DCArray<LanguageResLocal>', 0x20),
        ('mLengthOverride', 'float', 0x20),
        ('mResolvedLocalData', 'LanguageResLocal', 0x20),
        ('mFlags', 'Flags', 0x40000),
    ]),
    Class('LocalizationRegistry', [('mFlagIndexMap', 'Map<String, int>'),
                                   ('mFlagIndexMapReverse', 'Map<int, String>')]),
    Class('ProjectDatabaseIDPair', [('mProjectID', 'unsigned long'), ('mDBID', 'int')]),
    Class('LanguageDB', [
        ('Baseclass_UID::Owner', 'UID::Owner', F_BASE_CLASS),
        ('Baseclass_UID::Generator', 'UID::Generator', F_BASE_CLASS),
        ('mLanguageResources', 'Map<unsigned long, LanguageRes>'),
        ('mRegistry', 'LocalizationRegistry'),
        ('mFlags', 'Flags'),
        ('mProjectID', 'unsigned long'),
        ('mExpandedIDRanges', 'DCArray<ProjectDatabaseIDPair>'),
    ]),
]

CLASSIC_CLASSES = [
    Class('LanguageResource', [
        ('mId', 'int'), ('mPrefix', 'String'), ('mText', 'String'),
        ('mhAnimation', 'Handle<Animation>'), ('mhVoiceData', 'Handle<SoundData>'),
        ('mShared', 'bool'), ('mAllowSharing', 'bool'), ('mbNoAnim', 'bool'),
        ('mpLipsyncAnimation', 'Ptr<Animation>'), ('mFlags', 'Flags'),
    ]),
    Class('LanguageDatabase', [('mLanguageResources', 'Map<int, LanguageResource>')]),
]

LOOKUP_CLASSES = [
    # Class flags 0x2|0x4: its two members stand where the range is a member.
    Class('TRange<unsigned long>', [('min', 'unsigned long'), ('max', 'unsigned long')], noblock=True),
    Class('LanguageLookupMap::DlgIDSet', [('mIDRange', 'TRange<unsigned long>'),
                                          ('mAdditionalIDs', 'Set<unsigned long>'),
                                          ('mhDlg', 'Handle<Dlg>')]),
    Class('LanguageLookupMap', [('mIDSets', 'DCArray<LanguageLookupMap::DlgIDSet>')]),
]

ENGLISH, GERMAN, FRENCH = 1, 2, 3


def line_id(project, database, local):
    return local | database << 12 | project << 21


def variant(prefix, text, language, localizations=0):
    return {'mPrefix': prefix, 'mText': text, 'mLocalInfo': {'mFlags': language | localizations << 8}}


def language_db_value(case=''):
    """Database 5 of project 3: two lines (one aliased, one resolved), a
    registry of two localizations and one further id block."""
    first, second = line_id(3, 5, 1), line_id(3, 5, 4095)
    lines = {
        first: {
            'mID': first, 'mIDAlias': 0,
            'mhAnimation': 'intro_1.anm', 'mhVoiceData': 'intro_1.wav',
            'mLocalData': [variant('Guide', 'Welcome {smile} aboard.', ENGLISH),
                           variant('Fuehrer', 'Willkommen an Bord.', GERMAN),
                           variant('Guide', 'Bienvenue, \xe9quipage.', FRENCH, 0b10)],
            'mLengthOverride': 2.5,
            'mResolvedLocalData': variant('', '', 0),
            'mFlags': 8 | 4,
        },
        second: {
            'mID': second, 'mIDAlias': first,
            'mLocalData': [],
            'mResolvedLocalData': variant('Narrator', 'Resolved text.', ENGLISH),
            'mFlags': 64 | 16,
        },
    }
    return {
        'Baseclass_UID::Owner': {'miUniqueID': 5},
        'Baseclass_UID::Generator': {'miNextUniqueID': 7},
        'mLanguageResources': lines,
        'mRegistry': {'mFlagIndexMap': {'director': 0, 'subtitled': 1},
                      'mFlagIndexMapReverse': {0: 'director', 1: 'subtitled'}},
        'mFlags': 0 if case != 'excluded' else 1,
        'mProjectID': 3,
        'mExpandedIDRanges': [{'mProjectID': 4, 'mDBID': 9}, {'mProjectID': 0, 'mDBID': -1}],
    }


def landb(case):
    w = writer(UID_CLASSES + LOCALIZATION_CLASSES)
    w.write('LanguageDB', language_db_value(case))
    return w.bytes()


def langdb(case):
    w = writer(CLASSIC_CLASSES)
    lines = {
        12: {'mId': 12, 'mPrefix': 'BOB:', 'mText': 'Hello {nod} there.', 'mhAnimation': 'bob_12.anm',
             'mhVoiceData': 'bob_12.wav', 'mShared': True, 'mAllowSharing': False, 'mbNoAnim': True,
             'mFlags': 16 | 4},
        -3: {'mId': -3, 'mText': 'Negative key.', 'mAllowSharing': True, 'mFlags': 1},
        70000: {'mId': 70000, 'mPrefix': '', 'mText': '', 'mAllowSharing': True, 'mFlags': 0},
    }
    if case == 'empty':
        lines = {}
    w.write('LanguageDatabase', {'mLanguageResources': lines})
    return w.bytes()


def llm(case):
    w = writer(LOOKUP_CLASSES)
    sets = [
        {'mIDRange': (line_id(1, 2, 1), line_id(1, 2, 4095)),
         'mAdditionalIDs': [line_id(1, 7, 3), line_id(1, 7, 1)], 'mhDlg': 'env_intro.dlog'},
        {'mIDRange': (line_id(2, 1, 1), line_id(2, 1, 20)), 'mAdditionalIDs': [], 'mhDlg': 'env_end.dlog'},
        {'mIDRange': (0, 0), 'mAdditionalIDs': [0xFFFFFFFF], 'mhDlg': ''},
    ]
    w.write('LanguageLookupMap', {'mIDSets': [dict(s, mIDRange={'min': s['mIDRange'][0], 'max': s['mIDRange'][1]})
                                              for s in sets]})
    return w.bytes()


if __name__ == '__main__':
    main({'landb': landb, 'langdb': langdb, 'llm': llm}, sys.argv)
