#!/usr/bin/env python3
# Independent writer of scenes (".scene"): the scene's members, then one block
# holding the agent records.
#   scene.py scene [CASE] [--no-symbol-text] > file
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metastream import Class, F_NOT_SERIALIZED, Props, Sym, main, writer  # noqa: E402

N = F_NOT_SERIALIZED


def agent_records(w, v):
    at = w.begin_block()
    records = v.get('records', [])
    w.i32(len(records))
    for r in records:
        w.value('Scene::AgentInfo', r)
    w.end_block(at)


SCENE_CLASSES = [
    Class('Scene::AgentInfo', [('mpAgent', 'Ptr<Agent>'), ('mAgentName', 'String'),
                               ('mAgentSceneProps', 'PropertySet')]),
    Class('Scene', [('mTimeScale', 'float', N), ('mbActive', 'bool', N), ('mbHidden', 'bool'), ('mName', 'String'),
                    ('mAgentList', 'LinkedList<Scene::AgentInfo>', N),
                    ('mReferencedScenes', 'DCArray<HandleLock<Scene>>'), ('mbAfterEffectEnabled', 'bool'),
                    ('mGlowClearColor', 'Color'), ('mb2DShadowEnabled', 'bool'), ('m2DShadowSize', 'float'),
                    ('m2DShadowCIntensity', 'float'), ('m2DShadowBIntensity', 'float'), ('m2DShadowZMin', 'float'),
                    ('m2DShadowZMax', 'float'), ('mFXColorActive', 'bool'), ('mFXColor', 'Color'),
                    ('mFXColorOpacity', 'float'), ('mFXLevelsActive', 'bool'), ('mFXLevelsBlack', 'float'),
                    ('mFXLevelsWhite', 'float'), ('mFXLevelsIntensity', 'float')], after=agent_records),
]


def record(name, keys, parents=()):
    return {'mAgentName': name, 'mAgentSceneProps': Props(keys, parents=parents)}


def scene(case, referenced=('other.scene',)):
    """Two agents, the second attached to the first's "hand"; a transient
    third, which a reader drops; one referenced scene."""
    records = [
        record('Hero', {'Scene: Start Position': ('Vector3', (1.0, 0.0, -2.0)),
                        'Scene: Start Quaterion': ('Quaternion', (0.0, 0.6, 0.0, 0.8)),
                        'Scene: Start Visibility': ('bool', True)}, parents=['hero_class.prop']),
        record('Lamp', {'Scene: Start Visibility': ('bool', False), 'Scene: Attached': ('bool', True),
                        'Scene: Attach Agent': ('String', 'Hero'), 'Scene: Attach Node': ('Symbol', Sym('hand'))}),
    ]
    if case != 'kept':
        records.append(record('Spark', {'Scene: Transient': ('bool', True)}))
    w = writer(SCENE_CLASSES)
    w.write('Scene', {
        'mbHidden': True, 'mName': 'room.scene', 'mReferencedScenes': list(referenced), 'mbAfterEffectEnabled': True,
        'mGlowClearColor': (0.1, 0.2, 0.3, 1.0), 'mb2DShadowEnabled': True, 'm2DShadowSize': 4.0,
        'm2DShadowCIntensity': 0.25, 'm2DShadowBIntensity': 0.75, 'm2DShadowZMin': 1.0, 'm2DShadowZMax': 50.0,
        'mFXColorActive': True, 'mFXColor': (1.0, 0.5, 0.0, 1.0), 'mFXColorOpacity': 0.4, 'mFXLevelsActive': True,
        'mFXLevelsBlack': 0.05, 'mFXLevelsWhite': 0.95, 'mFXLevelsIntensity': 0.6, 'records': records})
    return w.bytes()


if __name__ == '__main__':
    main({'scene': scene}, sys.argv)
