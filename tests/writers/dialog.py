#!/usr/bin/env python3
# Independent writers of the dialog files: node-based dialogs ("dlog") and
# classic dialogs (".dlg").
#   dialog.py {dlog|dlg} [CASE] [--no-symbol-text] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Class, F_BASE_CLASS, F_NOT_SERIALIZED, Props, Sym, main, write_props, writer  # noqa: E402
from localization import LOCALIZATION_CLASSES, UID_CLASSES, line_id, variant  # noqa: E402

B = F_BASE_CLASS


def polymorphic(w, item):
    """A polymorphic object: the Symbol of its class's type name, then its
    body by that class."""
    cls, value = item
    w.symbol(Sym(cls))
    w.value(cls, value)


def counted(w, items):
    """A child or condition set: an i32 count, then each object polymorphic."""
    items = items or []
    w.i32(len(items))
    for item in items:
        polymorphic(w, item)


def props_sets(w, v):
    # One property set per bit of mFlags, in the order 1, 2, 4.
    for bit in (1, 2, 4):
        if v.get('mFlags', 0) & bit:
            write_props(w, v['sets'][bit])


def dependencies(w, names):
    # Whether there is a list, then the list of resource names.
    w.boolean(names is not None)
    if names is not None:
        w.value('DCArray<String>', names)


DLOG_CLASSES = [
    Class('DlgObjID', [('mID', 'Symbol')]),
    Class('DlgObjIDOwner', [('mDlgObjID', 'DlgObjID')]),
    Class('TaskOwner', [('mTaskID', 'int')]),
    Class('DlgNodeLink', [('Baseclass_DlgObjIDOwner', 'DlgObjIDOwner', B), ('mRequiredCCType', 'int')]),
    Class('DlgChainHead', [('Baseclass_DlgObjIDOwner', 'DlgObjIDOwner', B), ('mLink', 'DlgNodeLink')]),
    Class('DlgDownstreamVisibilityConditions', [('mNodeTypeFlags', 'Flags'), ('mMaxNumNodeEvals', 'int')]),
    # A rule follows the members when mFlags has 0x1; these files carry none.
    Class('DlgVisibilityConditions', [('mbDiesOff', 'bool'), ('mFlags', 'Flags'),
                                      ('mDownstreamVisCond', 'DlgDownstreamVisibilityConditions'),
                                      ('mScriptVisCond', 'String')]),
    Class('DlgVisibilityConditionsOwner', [('mVisCond', 'DlgVisibilityConditions')]),
    Class('DlgObjectProps', [('mFlags', 'Flags')], after=props_sets),
    Class('DlgObjectPropsOwner', [('mDlgObjectProps', 'DlgObjectProps')]),
    Class('DlgChild', [('Baseclass_DlgChainHead', 'DlgChainHead', B), ('mName', 'Symbol'),
                       ('Baseclass_DlgVisibilityConditionsOwner', 'DlgVisibilityConditionsOwner', B),
                       ('Baseclass_DlgObjectPropsOwner', 'DlgObjectPropsOwner', B)]),
    Class('DlgFolderChild', [('Baseclass_DlgChild', 'DlgChild', B)]),
    Class('DlgFolder', [('Baseclass_DlgObjIDOwner', 'DlgObjIDOwner', B), ('Baseclass_DlgChildSet', 'DlgChildSet', B),
                        ('Baseclass_TaskOwner', 'TaskOwner', B), ('mName', 'Symbol')]),
    Class('DlgNode', [('Baseclass_DlgObjIDOwner', 'DlgObjIDOwner', B),
                      ('Baseclass_DlgVisibilityConditionsOwner', 'DlgVisibilityConditionsOwner', B),
                      ('Baseclass_DlgObjectPropsOwner', 'DlgObjectPropsOwner', B),
                      ('Baseclass_TaskOwner', 'TaskOwner', B),
                      ('mPrev', 'DlgNodeLink'), ('mNext', 'DlgNodeLink'), ('mName', 'Symbol'), ('mFlags', 'Flags'),
                      ('mChainContextTypeID', 'int')]),
    Class('LanguageResProxy', [('mID', 'unsigned long')]),
    Class('DlgCondition', [('Baseclass_DlgObjIDOwner', 'DlgObjIDOwner', B)]),
    Class('DlgConditionTime', [('Baseclass_DlgCondition', 'DlgCondition', B), ('mDurationClass', 'int'),
                               ('mSeconds', 'float')]),
    Class('DlgConditionInput', [('Baseclass_DlgCondition', 'DlgCondition', B)]),
    Class('DlgChoice', [('Baseclass_DlgChild', 'DlgChild', B), ('Baseclass_DlgConditionSet', 'DlgConditionSet', B)]),
    Class('DlgChoicesChildPre', [('Baseclass_DlgChild', 'DlgChild', B)]),
    Class('DlgChoicesChildPost', [('Baseclass_DlgChild', 'DlgChild', B)]),
    Class('DlgChildSetChoice', [('Baseclass_DlgChildSet', 'DlgChildSet', B)]),
    Class('DlgChildSetChoicesChildPre', [('Baseclass_DlgChildSet', 'DlgChildSet', B)]),
    Class('DlgChildSetChoicesChildPost', [('Baseclass_DlgChildSet', 'DlgChildSet', B)]),
    Class('DlgNodeStart', [('Baseclass_DlgNode', 'DlgNode', B)]),
    Class('DlgNodeExit', [('Baseclass_DlgNode', 'DlgNode', B)]),
    Class('DlgNodeText', [('Baseclass_DlgNode', 'DlgNode', B), ('mLangResProxy', 'LanguageResProxy')]),
    Class('DlgNodeNotes', [('Baseclass_DlgNode', 'DlgNode', B), ('mNoteText', 'String')]),
    Class('DlgNodeCancelChoices', [('Baseclass_DlgNode', 'DlgNode', B), ('mCancelGroup', 'int')]),
    Class('DlgNodeScript', [('Baseclass_DlgNode', 'DlgNode', B), ('mScriptText', 'String'), ('mbBlocking', 'bool'),
                            ('mbExecuteOnInstanceRetire', 'bool')]),
    # The base part comes last in this kind.
    Class('DlgNodeChore', [('mChore', 'Handle<Chore>'), ('mPriority', 'int'), ('mLooping', 'bool'),
                           ('Baseclass_DlgNode', 'DlgNode', B)]),
    Class('DlgNodeChoices', [('Baseclass_DlgNode', 'DlgNode', B), ('mChoices', 'DlgChildSetChoice', 0x20),
                             ('mPreChoice', 'DlgChildSetChoicesChildPre', 0x20),
                             ('mPostChoice', 'DlgChildSetChoicesChildPost', 0x20)]),
    Class('Dlg', [('Baseclass_DlgObjIDOwner', 'DlgObjIDOwner', B), ('Baseclass_TaskOwner', 'TaskOwner', B),
                  ('mName', 'String'), ('mVersion', 'int'), ('mDefFolderID', 'DlgObjID'), ('mLangDB', 'LanguageDB'),
                  ('mProjectID', 'unsigned long'), ('mResourcePath', 'String'), ('mChronology', 'int'),
                  ('mFlags', 'Flags'), ('mDependencies', 'DependencyLoader<1>')],
          after=lambda w, v: dlg_tail(w, v)),
]

NULL_ID = '_*_**_TheEnd_**_*_'


def dlg_tail(w, v):
    folders = v.get('folders', [])
    w.i32(len(folders))
    for f in folders:
        w.value('DlgFolder', f)
    nodes = v.get('nodes', [])
    w.i32(len(nodes))
    for n in nodes:
        polymorphic(w, n)


def oid(text):
    return {'mID': Sym(text)}


def owner(text):
    return {'mDlgObjID': oid(text)}


def link(target, cc=1):
    return {'Baseclass_DlgObjIDOwner': owner(target), 'mRequiredCCType': cc}


def visibility(dies_off=False, script='', node_flags=0, evals=-999):
    return {'mVisCond': {'mbDiesOff': dies_off, 'mFlags': 0, 'mScriptVisCond': script,
                         'mDownstreamVisCond': {'mNodeTypeFlags': node_flags, 'mMaxNumNodeEvals': evals}}}


def props(sets=None):
    sets = sets or {}
    flags = 0
    for bit in sets:
        flags |= bit
    return {'mDlgObjectProps': {'mFlags': flags, 'sets': sets}}


def child(ident, name, first, vis=None, obj_props=None):
    return {'Baseclass_DlgChainHead': {'Baseclass_DlgObjIDOwner': owner(ident), 'mLink': link(first)},
            'mName': Sym(name),
            'Baseclass_DlgVisibilityConditionsOwner': vis or visibility(),
            'Baseclass_DlgObjectPropsOwner': obj_props or props()}


def node(ident, name, prev, nxt, flags=0, task=0, vis=None, obj_props=None, cc=1):
    return {'Baseclass_DlgObjIDOwner': owner(ident),
            'Baseclass_DlgVisibilityConditionsOwner': vis or visibility(),
            'Baseclass_DlgObjectPropsOwner': obj_props or props(),
            'Baseclass_TaskOwner': {'mTaskID': task},
            'mPrev': link(prev), 'mNext': link(nxt), 'mName': Sym(name), 'mFlags': flags,
            'mChainContextTypeID': cc}


DLOG_LINE = line_id(2, 3, 1)


def dlog_value():
    """Folder "main" with chain "first": Start -> Choices {pre: Text; choice
    "yes" (a timed and an input condition) -> Script -> Exit; choice "no" ->
    Chore; post}; a Notes and a Cancel Choices node stand alone."""
    db = {'Baseclass_UID::Owner': {'miUniqueID': 3}, 'Baseclass_UID::Generator': {'miNextUniqueID': 2},
          'mLanguageResources': {DLOG_LINE: {
              'mID': DLOG_LINE, 'mLocalData': [variant('Ann', 'Shall we go?', 1), variant('Ann', 'Gehen wir?', 2)],
              'mResolvedLocalData': variant('', '', 0), 'mFlags': 8}},
          'mProjectID': 2}
    user_props = Props({'Mood': ('int', 3), 'Speaker': ('String', 'Ann')})
    choices = {
        'Baseclass_DlgNode': node('n-choices', 'Ask', 'n-start', NULL_ID, task=4,
                                  vis=visibility(True, 'return GetFlag("asked") ~= true', 0x800, 12)),
        'mChoices': {'Baseclass_DlgChildSet': [
            ('DlgChoice', {'Baseclass_DlgChild': child('c-yes', 'yes', 'n-script',
                                                       obj_props=props({1: user_props})),
                           'Baseclass_DlgConditionSet': [
                               ('DlgConditionTime', {'Baseclass_DlgCondition': {'Baseclass_DlgObjIDOwner':
                                                                                owner('cond-time')},
                                                     'mDurationClass': 2, 'mSeconds': 2.5}),
                               ('DlgConditionInput', {'Baseclass_DlgCondition': {'Baseclass_DlgObjIDOwner':
                                                                                 owner('cond-input')}})]}),
            ('DlgChoice', {'Baseclass_DlgChild': child('c-no', 'no', 'n-chore'), 'Baseclass_DlgConditionSet': []}),
        ]},
        'mPreChoice': {'Baseclass_DlgChildSet': [
            ('DlgChoicesChildPre', {'Baseclass_DlgChild': child('c-pre', 'pre', 'n-text')})]},
        'mPostChoice': {'Baseclass_DlgChildSet': [
            ('DlgChoicesChildPost', {'Baseclass_DlgChild': child('c-post', 'post', NULL_ID)})]},
    }
    nodes = [
        ('DlgNodeStart', {'Baseclass_DlgNode': node('n-start', 'Begin', 'chain-first', 'n-choices', flags=0x4)}),
        ('DlgNodeChoices', choices),
        ('DlgNodeText', {'Baseclass_DlgNode': node('n-text', 'Say', 'c-pre', NULL_ID, flags=0x4),
                         'mLangResProxy': {'mID': DLOG_LINE}}),
        ('DlgNodeScript', {'Baseclass_DlgNode': node('n-script', 'Run', 'c-yes', 'n-exit', flags=0x4, cc=2),
                           'mScriptText': 'SetFlag("asked", true)', 'mbBlocking': True,
                           'mbExecuteOnInstanceRetire': False}),
        ('DlgNodeExit', {'Baseclass_DlgNode': node('n-exit', 'End', 'n-script', NULL_ID)}),
        ('DlgNodeChore', {'mChore': 'wave.chore', 'mPriority': 150, 'mLooping': True,
                          'Baseclass_DlgNode': node('n-chore', 'Wave', 'c-no', NULL_ID, flags=0x4)}),
        ('DlgNodeNotes', {'Baseclass_DlgNode': node('n-notes', 'Note', NULL_ID, NULL_ID),
                          'mNoteText': 'Check the timing.'}),
        ('DlgNodeCancelChoices', {'Baseclass_DlgNode': node('n-cancel', 'Cancel', NULL_ID, NULL_ID),
                                  'mCancelGroup': 6}),
    ]
    return {
        'Baseclass_DlgObjIDOwner': owner('dlg-intro'),
        'Baseclass_TaskOwner': {'mTaskID': 9},
        'mName': 'intro.dlog', 'mVersion': 3, 'mDefFolderID': oid('folder-main'), 'mLangDB': db,
        'mProjectID': 2, 'mResourcePath': 'res/intro', 'mChronology': 4, 'mFlags': 0,
        'mDependencies': ['wave.chore'],
        'folders': [{'Baseclass_DlgObjIDOwner': owner('folder-main'),
                     'Baseclass_DlgChildSet': [('DlgFolderChild',
                                                {'Baseclass_DlgChild': child('chain-first', 'first', 'n-start')})],
                     'Baseclass_TaskOwner': {'mTaskID': 1}, 'mName': Sym('main')}],
        'nodes': nodes,
    }


def dialog_writer():
    w = writer(UID_CLASSES + LOCALIZATION_CLASSES + DLOG_CLASSES)
    w.declare_custom('DlgChildSet', counted)
    w.declare_custom('DlgConditionSet', counted)
    w.declare_custom('DependencyLoader<1>', dependencies)
    return w


def dlog(case):
    w = dialog_writer()
    w.write('Dlg', dlog_value())
    return w.bytes()


# --- classic dialogs --------------------------------------------------------
def base_tail(w, v):
    # The element's rule when mFlags bit 0 is set, then its style-guide
    # references when mbHasStyleGuides; these files carry neither.
    assert not v.get('mFlags', 0) & 1 and not v.get('mbHasStyleGuides')


def notes_tail(w, v):
    # The notes in ascending key order, each as the Note serialize writes it.
    notes = v.get('notes', {})
    w.i32(len(notes))
    for key in sorted(notes):
        w.value('Note', notes[key])


def note_tail(w, v):
    entries = v.get('entries', [])
    w.i32(len(entries))
    for e in entries:
        w.value('Note::Entry', e)


def resource_tail(w, v):
    kinds = ['DialogDialog', 'DialogBranch', 'DialogItem', 'DialogExchange', 'DialogLine', 'DialogText']
    for kind in kinds:
        w.i32(len(v['elements'].get(kind, {})))
    for kind in kinds:
        elements = v['elements'].get(kind, {})
        for rid in sorted(elements):
            w.i32(rid)
        for rid in sorted(elements):
            w.value(kind, elements[rid])


def exchange_elems(w, elems):
    w.i32(len(elems))
    for rid, kind in elems:
        w.i32(rid)
        w.i32(kind)


DLG_CLASSES = [
    Class('DialogBase', [('mDialogElemType', 'int', 0x40), ('mUID', 'unsigned long'),
                         ('mhBackgroundChore', 'Handle<Chore>'), ('mbHasStyleGuides', 'bool'),
                         ('mDependentVisBranch', 'String'), ('mDescriptiveName', 'String'), ('mFlags', 'Flags'),
                         ('mTaskID', 'unsigned long')], after=base_tail),
    Class('LanguageResourceProxy', [('mLangID', 'int')]),
    Class('DialogDialog', [('Baseclass_DialogBase', 'DialogBase', B), ('mName', 'String'),
                           ('mBranches', 'DArray<int>')]),
    Class('DialogBranch', [('Baseclass_DialogBase', 'DialogBase', B), ('mName', 'String'), ('mItems', 'DArray<int>'),
                           ('mEnterItemID', 'int'), ('mExitItemID', 'int'), ('mEnterItems', 'DArray<int>'),
                           ('mExitItems', 'DArray<int>'), ('mEnterScript', 'String'), ('mExitScript', 'String'),
                           ('mPersistBGChore', 'bool')]),
    # The enum base stands as a member the stream never holds.
    Class('DialogItem::EnumPlaybackMode', [('mVal', 'int'), ('Baseclass_EnumBase', 'EnumBase', B | F_NOT_SERIALIZED)]),
    Class('DialogItem', [('Baseclass_DialogBase', 'DialogBase', B), ('mExchanges', 'DArray<int>'), ('mName', 'String'),
                         ('mDispTextProxy', 'LanguageResourceProxy'),
                         ('mPlaybackMode', 'DialogItem::EnumPlaybackMode'), ('mEnterScript', 'String'),
                         ('mExitScript', 'String'), ('mExitTrigger', 'int'), ('mBranchLink', 'String'),
                         ('mbSpoken', 'bool'), ('mbFallbackModeOn', 'bool'), ('mFallbackInput', 'int'),
                         ('mbResetCurExchangeOnBranchReEntry', 'bool'), ('mbAllowAutoActing', 'bool'),
                         ('mbCutscene', 'bool'), ('mhTexture', 'Handle<Q5Texture>'), ('mUserData', 'Symbol')]),
    Class('DateStamp', [('mSec', 'unsigned char'), ('mMin', 'unsigned char'), ('mHour', 'unsigned char'),
                        ('mMday', 'unsigned char'), ('mMon', 'unsigned char'), ('mYear', 'unsigned char'),
                        ('mWday', 'unsigned char'), ('mYday', 'unsigned short'), ('mIsdst', 'unsigned char')]),
    Class('Note::Entry', [('Baseclass_UID::Owner', 'UID::Owner', B), ('mAuthor', 'String'), ('mStamp', 'DateStamp'),
                          ('mCategory', 'String'), ('mText', 'String')]),
    Class('Note', [('Baseclass_UID::Generator', 'UID::Generator', B), ('Baseclass_UID::Owner', 'UID::Owner', B),
                   ('mEntries', 'DCArray<Ptr<Note::Entry>>', 0x1), ('mName', 'String')], after=note_tail),
    Class('NoteCollection', [('Baseclass_UID::Generator', 'UID::Generator', B),
                             ('mNotes', 'Map<int, Ptr<Note>>', 0x1)], after=notes_tail),
    Class('DialogExchange', [('Baseclass_DialogBase', 'DialogBase', B),
                             ('mElems', 'DArray<DialogExchange::ExchangeElem>'), ('mBranchLink', 'String'),
                             ('mEnterScript', 'String'), ('mExitScript', 'String'),
                             ('mDispTextProxy', 'LanguageResourceProxy'), ('mExitTrigger', 'int'),
                             ('mhChore', 'Handle<Chore>'), ('mhTexture', 'Handle<Q5Texture>'),
                             ('mNotes', 'NoteCollection')]),
    Class('DialogLine', [('Baseclass_DialogBase', 'DialogBase', B), ('mLangResProxy', 'LanguageResourceProxy')]),
    Class('DialogText', [('Baseclass_DialogBase', 'DialogBase', B), ('mName', 'String'),
                         ('mLangResProxy', 'LanguageResourceProxy')]),
    Class('DialogResource', [(n, 'int') for n in ('miNextDialogID', 'miNextBranchID', 'miNextItemID',
                                                  'miNextExchangeID', 'miNextLineID', 'miNextTextID',
                                                  'miNextChoreID')] +
          [('mDialogs', 'DArray<int>'), ('mSoloItems', 'DArray<int>'), ('mTexts', 'DArray<int>'),
           ('mProjectID', 'int'), ('mResourcePath', 'String'), ('mTaskID', 'unsigned long')] +
          [('mRes' + k, 'Map<int, Ptr<Dialog' + t + '>>', 0x1)
           for k, t in (('Dialogs', 'Dialog'), ('Branches', 'Branch'), ('Items', 'Item'),
                        ('Exchanges', 'Exchange'), ('Lines', 'Line'), ('Texts', 'Text'))],
          after=resource_tail),
]

# Classic line ids of the game database the dialog's proxies name.
DLG_LINES = {501: 'Hello there.', 502: 'Where to?', 503: 'The north road.', 504: 'Closed for the winter.'}


def base(uid, task=0, desc='', chore='', elem_type=0, vis_branch=''):
    return {'mDialogElemType': elem_type, 'mUID': uid, 'mhBackgroundChore': chore, 'mbHasStyleGuides': False,
            'mDependentVisBranch': vis_branch, 'mDescriptiveName': desc, 'mFlags': 0, 'mTaskID': task}


def dlg_value():
    """Dialog "talk" -> branch "start" with enter item "greet" and choice
    "ask"; each item has one exchange of one line; a solo item "alone"; a
    text "sign". Unique ids and task ids use all 32 bits."""
    item = {'mName': '', 'mDispTextProxy': {'mLangID': 0}, 'mPlaybackMode': {'mVal': 0}, 'mbSpoken': True,
            'mbAllowAutoActing': True, 'mExchanges': []}
    items = {
        1: dict(item, **{'Baseclass_DialogBase': base(0xC0000003, task=0x80000001, desc='greeting'),
                         'mExchanges': [1], 'mName': 'greet', 'mPlaybackMode': {'mVal': 2},
                         'mEnterScript': 'print("in")', 'mExitScript': 'print("out")', 'mExitTrigger': 1,
                         'mbFallbackModeOn': True, 'mFallbackInput': 1, 'mbResetCurExchangeOnBranchReEntry': True,
                         'mbAllowAutoActing': False, 'mbCutscene': True, 'mhTexture': 'greet.d3dtx',
                         'mUserData': Sym('greet-data')}),
        2: dict(item, **{'Baseclass_DialogBase': base(0xC0000004), 'mExchanges': [2], 'mName': 'ask',
                         'mDispTextProxy': {'mLangID': 502}, 'mPlaybackMode': {'mVal': 6}, 'mBranchLink': 'start',
                         'mbSpoken': False}),
        3: dict(item, **{'Baseclass_DialogBase': base(7), 'mExchanges': [3], 'mName': 'alone',
                         'mPlaybackMode': {'mVal': 5}}),
    }
    note = {'Baseclass_UID::Generator': {'miNextUniqueID': 2}, 'Baseclass_UID::Owner': {'miUniqueID': 1},
            'mName': 'timing',
            'entries': [{'Baseclass_UID::Owner': {'miUniqueID': 1}, 'mAuthor': 'kim',
                         'mStamp': {'mSec': 5, 'mMin': 4, 'mHour': 3, 'mMday': 2, 'mMon': 1, 'mYear': 120,
                                    'mWday': 6, 'mYday': 300, 'mIsdst': 1},
                         'mCategory': 'todo', 'mText': 'Shorter pause.'}]}
    exchange = {'mNotes': {'Baseclass_UID::Generator': {'miNextUniqueID': 1}}}
    exchanges = {
        1: dict(exchange, **{'Baseclass_DialogBase': base(0xC0000005), 'mElems': [(1, 1)],
                             'mEnterScript': 'wave()', 'mhChore': 'greet.chore',
                             'mNotes': {'Baseclass_UID::Generator': {'miNextUniqueID': 2}, 'notes': {1: note}}}),
        2: dict(exchange, **{'Baseclass_DialogBase': base(0xC0000006), 'mElems': [(2, 1), (3, 1)],
                             'mBranchLink': 'start', 'mDispTextProxy': {'mLangID': 502}, 'mExitTrigger': 2,
                             'mExitScript': 'done()'}),
        3: dict(exchange, **{'Baseclass_DialogBase': base(9), 'mElems': [(4, 1)]}),
    }
    lines = {n: {'Baseclass_DialogBase': base(0xC0000010 + n, elem_type=0), 'mLangResProxy': {'mLangID': 500 + n}}
             for n in (1, 2, 3, 4)}
    return {
        'miNextDialogID': 2, 'miNextBranchID': 2, 'miNextItemID': 4, 'miNextExchangeID': 4, 'miNextLineID': 5,
        'miNextTextID': 2, 'miNextChoreID': 9,
        'mDialogs': [1], 'mSoloItems': [3], 'mTexts': [1], 'mProjectID': 3, 'mResourcePath': 'dialogs/talk',
        'mTaskID': 0xFFFFFFF0,
        'elements': {
            'DialogDialog': {1: {'Baseclass_DialogBase': base(0xC0000001, task=12, chore='bg.chore'),
                                 'mName': 'talk', 'mBranches': [1]}},
            'DialogBranch': {1: {'Baseclass_DialogBase': base(0xC0000002, desc='first branch'), 'mName': 'start',
                                 'mItems': [2], 'mEnterItemID': 0, 'mExitItemID': 0, 'mEnterItems': [1],
                                 'mExitItems': [], 'mEnterScript': 'enter()', 'mExitScript': 'leave()',
                                 'mPersistBGChore': True}},
            'DialogItem': items,
            'DialogExchange': exchanges,
            'DialogLine': lines,
            'DialogText': {1: {'Baseclass_DialogBase': base(0xC0000020, elem_type=5), 'mName': 'sign',
                               'mLangResProxy': {'mLangID': 504}}},
        },
    }


def dlg(case):
    w = writer(UID_CLASSES + DLG_CLASSES)
    w.declare_custom('DArray<DialogExchange::ExchangeElem>', exchange_elems)
    w.write('DialogResource', dlg_value())
    return w.bytes()


if __name__ == '__main__':
    main({'dlog': dlog, 'dlg': dlg}, sys.argv)
