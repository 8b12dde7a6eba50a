#!/usr/bin/env python3
# Independent writers of the game-state files: rule sets (".rules"), save
# games (".save") and actor-to-agent maps (".aam").
#   game.py {rules|save|aam} [CASE] [--no-symbol-text] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Class, F_BASE_CLASS, F_NOT_SERIALIZED, Props, Sym, main, write_props, writer  # noqa: E402

B = F_BASE_CLASS
GAME_LOGIC = 'Game Logic'

RULE_CLASSES = [
    Class('LogicGroup::LogicItem', [('Baseclass_PropertySet', 'PropertySet', B), ('mName', 'String'),
                                    ('mKeyNegateList', 'Map<Symbol, bool>'),
                                    ('mKeyComparisonList', 'Map<Symbol, int>'),
                                    ('mKeyActionList', 'Map<Symbol, int>')]),
    Class('LogicGroup', [('mOperator', 'int'), ('mItems', 'Map<String, LogicGroup::LogicItem>'),
                         ('mLogicGroups', 'DCArray<LogicGroup>'), ('mGroupOperator', 'int'), ('mType', 'int'),
                         ('mName', 'String')]),
    Class('Rule', [('mName', 'String'), ('mFlags', 'Flags'), ('mConditions', 'LogicGroup'),
                   ('mActions', 'LogicGroup'), ('mElse', 'LogicGroup'), ('mAgentCategory', 'String')]),
    Class('Rules', [('mFlags', 'Flags'), ('mhLogicProps', 'Handle<PropertySet>'),
                    ('mRuleMap', 'Map<String, Rule*>', F_NOT_SERIALIZED)], after=lambda w, v: rules_tail(w, v)),
]


def rules_tail(w, v):
    # One block: the rule names as a Set<String>, then each rule in that order.
    at = w.begin_block()
    names = sorted(v['rules'], key=lambda n: n.encode('latin-1'))
    w.value('Set<String>', names)
    for name in names:
        w.value('Rule', v['rules'][name])
    w.end_block(at)


def item(name, keys, compare=None, negate=None, action=None):
    # Items on the game-logic set are written without parents.
    return {'Baseclass_PropertySet': Props(keys), 'mName': name,
            'mKeyNegateList': {Sym(k): b for k, b in (negate or {}).items()},
            'mKeyComparisonList': {Sym(k): c for k, c in (compare or {}).items()},
            'mKeyActionList': {Sym(k): c for k, c in (action or {}).items()}}


def group(items=None, op=1, kind=1, sub=None, name='0'):
    return {'mOperator': op, 'mItems': {i['mName']: i for i in (items or [])}, 'mLogicGroups': sub or [],
            'mGroupOperator': op, 'mType': kind, 'mName': name}


def rules_value():
    """"Door.Open": when Knocks >= 3 set Opened = 1, else set Denied = 1, and
    turn itself off; "Bell": when Open is not true add 1 to Rings."""
    door = {'mName': 'Door.Open', 'mFlags': 3 | 0x20, 'mAgentCategory': 'doors',
            'mConditions': group([item(GAME_LOGIC, {'Knocks': ('int', 3)}, compare={'Knocks': 4},
                                       negate={'Knocks': False})]),
            'mActions': group([item(GAME_LOGIC, {'Opened': ('int', 1)}, action={'Opened': 0})], kind=2),
            'mElse': group([item(GAME_LOGIC, {'Denied': ('int', 1)}, action={'Denied': 0})], kind=2)}
    bell = {'mName': 'Bell', 'mFlags': 3, 'mAgentCategory': '',
            'mConditions': group([item(GAME_LOGIC, {'Open': ('bool', True)}, compare={'Open': 0},
                                       negate={'Open': True})], op=2),
            'mActions': group([item(GAME_LOGIC, {'Rings': ('int', 1)}, action={'Rings': 1})], kind=2),
            'mElse': group(kind=2)}
    return {'mFlags': 1, 'mhLogicProps': 'door_logic.prop', 'rules': {'Door.Open': door, 'Bell': bell}}


def rules(case):
    w = writer(RULE_CLASSES)
    w.write('Rules', rules_value())
    return w.bytes()


SAVE_CLASSES = [
    Class('SaveGame::AgentInfo', [('mAgentName', 'String'), ('mPosition', 'Vector3'),
                                  ('mQuaternion', 'Quaternion'), ('mbAttached', 'bool'),
                                  ('mAttachedToAgent', 'String'), ('mAttachedToNode', 'Symbol'),
                                  ('mbRestored', 'bool', F_NOT_SERIALIZED)]),
    Class('SaveGame', [('mLuaDoFile', 'String'), ('mAgentInfo', 'DCArray<SaveGame::AgentInfo>'),
                       ('mRuntimePropNames', 'Set<String>'), ('mAdditionalPropNames', 'Set<String>')]),
]

# Names as the cache keeps them (lower case), so a save of the restored game
# names them alike.
SAVE_SETS = {
    'hero runtime': Props({'Health': ('int', 3), 'Mood': ('String', 'tired')}),
    'runtime_game_logic.prop': Props({'Score': ('int', 7), 'Door Open': ('bool', True)}),
}


def save(case):
    """Hero at (1, 2, 3) turned, Hat on Hero's "head" node; two runtime sets,
    each stored without parents in ascending name order; then 255 zeros."""
    w = writer(SAVE_CLASSES)
    w.write('SaveGame', {
        'mLuaDoFile': 'start.lua',
        'mAgentInfo': [
            {'mAgentName': 'Hero', 'mPosition': (1.0, 2.0, 3.0), 'mQuaternion': (0.0, 0.6, 0.0, 0.8),
             'mbAttached': False, 'mAttachedToAgent': '', 'mAttachedToNode': Sym('', 0)},
            {'mAgentName': 'Hat', 'mPosition': (0.0, 0.25, 0.0), 'mQuaternion': (0.0, 0.0, 0.0, 1.0),
             'mbAttached': True, 'mAttachedToAgent': 'Hero', 'mAttachedToNode': Sym('head')},
        ],
        'mRuntimePropNames': list(SAVE_SETS), 'mAdditionalPropNames': []})
    for name in sorted(SAVE_SETS, key=lambda n: n.encode('latin-1')):
        write_props(w, SAVE_SETS[name])
    w.raw(bytes(255))
    return w.bytes()


AAM_CLASSES = [
    Class('ActorAgentMapper', [('mActorAgentMap', 'PropertySet'), ('mActionActors', 'Set<String>')]),
]


def aam(case):
    w = writer(AAM_CLASSES)
    w.write('ActorAgentMapper', {
        'mActorAgentMap': Props({'GUIDE': ('String', 'Guide_Agent'), 'Narrator': ('String', 'obj_narrator')}),
        'mActionActors': ['ACTION', 'Stage Direction']})
    return w.bytes()


if __name__ == '__main__':
    main({'rules': rules, 'save': save, 'aam': aam}, sys.argv)
