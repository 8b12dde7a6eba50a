#!/usr/bin/env python3
# Independent writer of style guides (".style") in the current layout: the
# guide's members, then its palette classes, each with its palettes (and
# their resources) and its groups.
#   acting.py style [CASE] [--no-symbol-text] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import ENUM_MEMBERS, Class, F_BASE_CLASS, F_NOT_SERIALIZED, Props, main, write_props, writer  # noqa: E402
from localization import UID_CLASSES  # noqa: E402
from phonemes import PTABLE_CLASSES  # noqa: E402

B, N = F_BASE_CLASS, F_NOT_SERIALIZED
MARKER = 0xBEEFF00D
OVERRIDABLE = Class('ActingOverridablePropOwner', [('mSerializationFlags', 'Flags')])


def overridable(w, props):
    # The marker (through the 32-bit unsigned type), the members, then the
    # set without parents unless flag bit 0 says it has no keys.
    w.u32(MARKER)
    empty = props is None or not props.keys
    w.walk(OVERRIDABLE, {'mSerializationFlags': 1 if empty else 0})
    if not empty:
        write_props(w, props)


def counted(kind):
    def write(w, items):
        w.i32(len(items))
        for item in items:
            w.value(kind, item)
    return write


STYLE_CLASSES = [
    OVERRIDABLE,
    Class('ResourceGroups', [('mGroups', 'Map<String, float>')]),
    Class('ActingPalette::EnumActiveDuring', ENUM_MEMBERS),
    Class('ActingPalette::EnumEndRelativeTo', ENUM_MEMBERS),
    Class('ActingResource', [('Baseclass_ActingOverridablePropOwner', 'ActingOverridablePropOwner', B),
                             ('mResource', 'AnimOrChore')]),
    Class('ActingPalette', [('Baseclass_ActingOverridablePropOwner', 'ActingOverridablePropOwner', B),
                            ('Baseclass_UID::Owner', 'UID::Owner', B), ('mName', 'String'),
                            ('mActiveDuring', 'ActingPalette::EnumActiveDuring'),
                            ('mTimeBetweenActions', 'TRange<float>'), ('mFirstActionDelayRange', 'TRange<float>'),
                            ('mSpilloutBufPreRange', 'TRange<float>'), ('mSpilloutBufPostRange', 'TRange<float>'),
                            ('mResourcePtrs', 'DCArray<Ptr<ActingResource>>', N), ('mGroupMembershipUID', 'int'),
                            ('mFlags', 'Flags'), ('mFirstActionEndRel', 'ActingPalette::EnumEndRelativeTo')],
          after=lambda w, v: counted('ActingResource')(w, v.get('resources', []))),
    Class('ActingPaletteGroup', [('Baseclass_UID::Owner', 'UID::Owner', B), ('mName', 'String'),
                                 ('mIdle', 'AnimOrChore'), ('mTalkingIdle', 'AnimOrChore'), ('mWeight', 'float'),
                                 ('mTransitionIn', 'AnimOrChore'), ('mTransitionOut', 'AnimOrChore'),
                                 ('mIdleTransitionTimeOverride', 'float')]),
    Class('ActingPaletteClass', [('Baseclass_UID::Generator', 'UID::Generator', B),
                                 ('Baseclass_UID::Owner', 'UID::Owner', B),
                                 ('Baseclass_ActingOverridablePropOwner', 'ActingOverridablePropOwner', B),
                                 ('mName', 'String'), ('mPalettePtrs', 'DCArray<Ptr<ActingPalette>>', N),
                                 ('mPaletteGroupPtrs', 'DCArray<Ptr<ActingPaletteGroup>>', N),
                                 ('mAlternateNames', 'DCArray<String>'), ('mDefaultPaletteGroupID', 'int'),
                                 ('mFlags', 'Flags')],
          after=lambda w, v: (counted('ActingPalette')(w, v.get('palettes', [])),
                              counted('ActingPaletteGroup')(w, v.get('groups', [])))),
    Class('StyleGuide', [('Baseclass_UID::Generator', 'UID::Generator', B),
                         ('Baseclass_ActingOverridablePropOwner', 'ActingOverridablePropOwner', B),
                         ('mDefPaletteClassID', 'int'), ('mbGeneratesLookAts', 'bool'),
                         ('mPaletteClassPtrs', 'DCArray<Ptr<ActingPaletteClass>>', N), ('mFlags', 'Flags'),
                         ('mPaletteClasses', 'DCArray<ActingPaletteClass>', 0x20),
                         ('mDefPaletteClassIndex', 'int', 0x20)],
          after=lambda w, v: counted('ActingPaletteClass')(w, v.get('classes', []))),
]


def anim(name):
    return {'mhAnim': name}


def style_value():
    """Guide with its own values and two classes: "Happy" (two palettes, one
    with two resources; two groups) and "Sad" (no values of its own)."""
    happy = {
        'Baseclass_UID::Generator': {'miNextUniqueID': 30}, 'Baseclass_UID::Owner': {'miUniqueID': 2},
        'Baseclass_ActingOverridablePropOwner': Props({'Priority': ('int', 7)}),
        'mName': 'Happy', 'mAlternateNames': ['Cheerful', 'Glad'], 'mDefaultPaletteGroupID': 21, 'mFlags': 1,
        'palettes': [
            {'Baseclass_ActingOverridablePropOwner': Props({'Fade Time': ('float', 0.5)}),
             'Baseclass_UID::Owner': {'miUniqueID': 11}, 'mName': 'Gestures', 'mActiveDuring': {'mVal': 2},
             'mTimeBetweenActions': (2.0, 10.0), 'mFirstActionDelayRange': (0.5, 1.5),
             'mSpilloutBufPreRange': (0.0, 0.25), 'mSpilloutBufPostRange': (0.1, 0.2), 'mGroupMembershipUID': 21,
             'mFlags': 1, 'mFirstActionEndRel': {'mVal': 2},
             'resources': [
                 {'Baseclass_ActingOverridablePropOwner': Props({'Pre-Delay': ('float', 0.25)}),
                  'mResource': anim('wave.anm')},
                 {'Baseclass_ActingOverridablePropOwner': None, 'mResource': {'mhChore': 'nod.chore'}},
             ]},
            {'Baseclass_ActingOverridablePropOwner': None, 'Baseclass_UID::Owner': {'miUniqueID': 12},
             'mName': 'Listening', 'mActiveDuring': {'mVal': 3}, 'mTimeBetweenActions': (1.0, 3.0),
             'mFirstActionDelayRange': (0.0, 0.0), 'mSpilloutBufPreRange': (0.0, 0.0),
             'mSpilloutBufPostRange': (0.0, 0.0), 'mGroupMembershipUID': 22, 'mFlags': 1,
             'mFirstActionEndRel': {'mVal': 1}, 'resources': []},
        ],
        'groups': [
            {'Baseclass_UID::Owner': {'miUniqueID': 21}, 'mName': 'Default', 'mIdle': anim('idle_happy.anm'),
             'mTalkingIdle': anim('talk_happy.anm'), 'mWeight': 1.0, 'mTransitionIn': anim('in.anm'),
             'mTransitionOut': anim('out.anm'), 'mIdleTransitionTimeOverride': -1.0},
            {'Baseclass_UID::Owner': {'miUniqueID': 22}, 'mName': 'Bouncy', 'mIdle': anim('bounce.anm'),
             'mTalkingIdle': {}, 'mWeight': 2.5, 'mTransitionIn': {}, 'mTransitionOut': {},
             'mIdleTransitionTimeOverride': 0.75},
        ],
    }
    sad = {
        'Baseclass_UID::Generator': {'miNextUniqueID': 1}, 'Baseclass_UID::Owner': {'miUniqueID': 3},
        'Baseclass_ActingOverridablePropOwner': None, 'mName': 'Sad', 'mAlternateNames': [],
        'mDefaultPaletteGroupID': 31, 'mFlags': 1, 'palettes': [],
        'groups': [{'Baseclass_UID::Owner': {'miUniqueID': 31}, 'mName': 'Default', 'mIdle': anim('idle_sad.anm'),
                    'mTalkingIdle': {}, 'mWeight': 1.0, 'mTransitionIn': {}, 'mTransitionOut': {},
                    'mIdleTransitionTimeOverride': -1.0}],
    }
    return {'Baseclass_UID::Generator': {'miNextUniqueID': 4},
            # A guide's set holds all seven overridable keys (a new guide makes them).
            'Baseclass_ActingOverridablePropOwner': Props({
                'Priority': ('int', 5), 'Fade Time': ('float', 0.3), 'Pre-Delay': ('float', 0.125),
                'Post-Delay': ('float', 0.25), 'Scale Range': ('TRange<float>', (1.0, 1.5)),
                'Contribution Range': ('TRange<float>', (0.5, 1.0)),
                'Resource Groups': ('ResourceGroups', {'mGroups': {'body': 1.0, 'face': 0.5}})}),
            'mDefPaletteClassID': 3, 'mbGeneratesLookAts': False, 'mFlags': 1, 'mPaletteClasses': [],
            'mDefPaletteClassIndex': -1, 'classes': [happy, sad]}


def style(case):
    w = writer(UID_CLASSES + PTABLE_CLASSES + STYLE_CLASSES)
    w.declare_custom('ActingOverridablePropOwner', overridable)
    w.write('StyleGuide', style_value())
    return w.bytes()


if __name__ == '__main__':
    main({'style': style}, sys.argv)
