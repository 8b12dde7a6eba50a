#!/usr/bin/env python3
# Writes a chore file (".chore"): the Chore members, then its resources (each
# by the resource's own serialize: members, then an embedded object) and its
# agent roles, from the chore layout alone.
#
#   chore.py IN.json OUT
#
# IN.json: {"name", "flags" (default 4), "length", "scene", "render_delay",
#   "synchronized_to", "dependencies": [names] (absent: no list),
#   "editor_props": {key: [type name, value]}, "symbol_texts": bool,
#   "resources": [{"version" (default 1), "name", "length", "priority",
#     "flags", "group", "object" (the handle's name), "control": animation
#     as anm.py takes it, "blocks": [[start, end, looping, scale]],
#     "no_pose", "enabled", "agent_resource", "views": [4 bools],
#     "props": {...}, "group_include": {name: weight}, "aa_status",
#     "embedded": animation (an Animation stored in the chore)}],
#   "agents": [{"name", "flags", "resources": [i], "attach": {"do", "to",
#     "node", "pos", "quat", "preserve", "leave"}, "actor", "agent"}]}
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import anm  # noqa: E402
import metastream as ms  # noqa: E402

BLOCK = ms.Class('ChoreResource::Block', [
    ('mStartTime', 'float'),
    ('mEndTime', 'float'),
    ('mbLoopingBlock', 'bool'),
    ('mScale', 'float'),
    ('mbSelected', 'bool', ms.F_NOT_SERIALIZED),
])

RESOURCE = ms.Class('ChoreResource', [
    ('mpChore', 'Ptr<Chore>'),
    ('mVersion', 'int'),
    ('mResName', 'String'),
    ('mResLength', 'float'),
    ('mPriority', 'int'),
    ('mFlags', 'Flags'),
    ('mResourceGroup', 'String'),
    ('mhObject', 'HandleBase'),
    ('mControlAnimation', 'Animation'),
    ('mBlocks', 'DCArray<ChoreResource::Block>'),
    ('mbNoPose', 'bool'),
    ('mbEmbedded', 'bool'),
    ('mbEnabled', 'bool'),
    ('mbIsAgentResource', 'bool'),
    ('mbViewGraphs', 'bool'),
    ('mbViewEmptyGraphs', 'bool'),
    ('mbViewProperties', 'bool'),
    ('mbViewResourceGroups', 'bool'),
    ('mResourceProperties', 'PropertySet'),
    ('mResourceGroupInclude', 'Map<String, float>'),
    ('mAAStatus', 'int', 0x40),
])

ATTACHMENT = ms.Class('ChoreAgent::Attachment', [
    ('mbDoAttach', 'bool'),
    ('mAttachTo', 'String', 0x1000),
    ('mAttachToNode', 'String'),
    ('mAttachPos', 'Vector3'),
    ('mAttachQuat', 'Quaternion'),
    ('mbAttachPreserveWorldPos', 'bool'),
    ('mbLeaveAttachedWhenComplete', 'bool'),
])

BINDING = ms.Class('ActorAgentBinding', [('mActorName', 'Symbol'), ('mAgentName', 'Symbol')])

AGENT = ms.Class('ChoreAgent', [
    ('mpChore', 'Ptr<Chore>'),
    ('mAgentName', 'String'),
    ('mFlags', 'Flags'),
    ('mResources', 'DCArray<int>'),
    ('mAttachment', 'ChoreAgent::Attachment'),
    ('mAABinding', 'ActorAgentBinding'),
])


def write_resources_and_roles(w, v):
    for r in v['@resources']:
        w.value('ChoreResource', r)
    for a in v['@agents']:
        w.value('ChoreAgent', a)


def write_embedded(w, v):
    """After a resource's members: an embedded object's concrete class, its
    handle's class, then the object by its class's serialize."""
    if v.get('mbEmbedded'):
        w.symbol(ms.Sym('Animation'))
        w.symbol(ms.Sym('Animation'))
        w.value('Animation', v['@embedded'])


RESOURCE.after = write_embedded


def write_dependencies(w, names):
    # A flag, then the list when there is one. The chore's layout spells the
    # type DependencyLoader<true>, the dialog's DependencyLoader<1>; the
    # engine registers the one type as DependencyLoader<1>.
    w.boolean(names is not None)
    if names is not None:
        w.value('DCArray<String>', names)


CHORE = ms.Class('Chore', [
    ('mName', 'String'),
    ('mFlags', 'Flags'),
    ('mLength', 'float'),
    ('mNumResources', 'int'),
    ('mNumAgents', 'int'),
    ('mEditorProps', 'PropertySet'),
    ('mChoreSceneFile', 'String'),
    ('mRenderDelay', 'int'),
    ('mSynchronizedToLocalization', 'Symbol'),
    ('mDependencies', 'DependencyLoader<1>'),
], after=write_resources_and_roles)


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer([BLOCK, RESOURCE, ATTACHMENT, BINDING, AGENT, CHORE], debug_strings=d.get('debug_strings', True),
                  symbol_texts=d.get('symbol_texts', True))
    anm.declare(w)
    w.declare_custom('HandleBase', lambda w, name: w.string(name or ''))
    w.declare_custom('DependencyLoader<1>', write_dependencies)
    resources = []
    for r in d.get('resources', []):
        views = r.get('views', [False, True, False, False])
        res = {
            'mVersion': r.get('version', 1), 'mResName': r.get('name', ''), 'mResLength': r.get('length', 2.0),
            'mPriority': r.get('priority', 1), 'mFlags': r.get('flags', 0), 'mResourceGroup': r.get('group', ''),
            'mhObject': r.get('object', ''), 'mControlAnimation': anm.animation_value(r.get('control', {})),
            'mBlocks': [{'mStartTime': b[0], 'mEndTime': b[1], 'mbLoopingBlock': b[2], 'mScale': b[3]}
                        for b in r.get('blocks', [])],
            'mbNoPose': r.get('no_pose', False), 'mbEmbedded': 'embedded' in r, 'mbEnabled': r.get('enabled', True),
            'mbIsAgentResource': r.get('agent_resource', False),
            'mbViewGraphs': views[0], 'mbViewEmptyGraphs': views[1], 'mbViewProperties': views[2],
            'mbViewResourceGroups': views[3], 'mResourceProperties': ms.Props(r.get('props', {})),
            'mResourceGroupInclude': r.get('group_include', {}), 'mAAStatus': r.get('aa_status', 0),
        }
        if 'embedded' in r:
            res['@embedded'] = anm.animation_value(r['embedded'])
        resources.append(res)
    agents = []
    for a in d.get('agents', []):
        at = a.get('attach', {})
        agents.append({
            'mAgentName': a.get('name', ''), 'mFlags': a.get('flags', 0), 'mResources': a.get('resources', []),
            'mAttachment': {'mbDoAttach': at.get('do', False), 'mAttachTo': at.get('to', ''),
                            'mAttachToNode': at.get('node', ''), 'mAttachPos': at.get('pos', [0, 0, 0]),
                            'mAttachQuat': at.get('quat', [0, 0, 0, 1]),
                            'mbAttachPreserveWorldPos': at.get('preserve', True),
                            'mbLeaveAttachedWhenComplete': at.get('leave', False)},
            'mAABinding': {'mActorName': ms.Sym(a.get('actor', '')), 'mAgentName': ms.Sym(a.get('agent', ''))},
        })
    w.write('Chore', {
        'mName': d.get('name', ''), 'mFlags': d.get('flags', 4), 'mLength': d.get('length', 0.0),
        'mNumResources': len(resources), 'mNumAgents': len(agents),
        'mEditorProps': ms.Props(d.get('editor_props', {})), 'mChoreSceneFile': d.get('scene', ''),
        'mRenderDelay': d.get('render_delay', 0), 'mSynchronizedToLocalization': ms.Sym(d.get('synchronized_to', '')),
        'mDependencies': d.get('dependencies'), '@resources': resources, '@agents': agents,
    })
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
