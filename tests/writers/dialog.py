#!/usr/bin/env python3
# Independent writers of the dialog files: node-based dialogs ("dlog").
#   dialog.py dlog [CASE] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Class, F_BASE_CLASS, Props, Sym, main, write_props, writer  # noqa: E402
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


if __name__ == '__main__':
    main({'dlog': dlog}, sys.argv)
