#!/usr/bin/env python3
# Writes an effect binary (".q5fxb"): the Q5EffectBinary members, a count of
# data blocks, then each data block in a block of its own (the Symbol of its
# class, then its members), from the effect binary layout alone.
#
#   q5fxb.py IN.json OUT
#
# IN.json: {"state_crc", "version", "type", "features", "variance",
#           "blocks": [{"class" (default "Q5EffectBinaryDataCg_GL"),
#                       "platform" (default 7), "techniques": [{"technique",
#                       "passes": [{"vertex", "fragment" (program texts),
#                                   "decl", "vertex_params", "fragment_params":
#                                   [[parameter, location]], "vertex_consts",
#                                   "fragment_consts": [[location, [4 floats]]],
#                                   "state", "mask": [3 words]}]}]}],
#           "symbol_texts": bool (false: symbols carry '' as their text, as
#           the engine writes them when it keeps no symbol texts)}
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metastream as ms  # noqa: E402


def write_binary_buffer(w, v):
    data = (v or '').encode('latin-1') if isinstance(v, str) or v is None else bytes(v)
    w.i32(len(data))
    w.raw(data)


def write_state_block(w, v):
    # The layout gives one member "mData", three unsigned 32-bit words, but no
    # type for it; the engine writes the three words as the block's own body.
    for word in v:
        w.u32(word)


# The stream mask's member name is open in the layout; the engine names it "mMask".
VERTEX_DECL = ms.Class('Q5VertexDeclaration', [('mMask', 'unsigned int')])
PARAMETER = ms.Class('Q5EffectBinaryDataCg::ParameterLocation', [('mParameter', 'int'), ('mLocation', 'int')])
CONSTANT = ms.Class('Q5EffectBinaryDataCg::ConstAssignment', [('mLocation', 'int'), ('mValue', 'SArray<float,4>')])
PASS = ms.Class('Q5EffectBinaryDataCg::Pass', [
    ('mVertexProgram', 'BinaryBuffer'),
    ('mFragmentProgram', 'BinaryBuffer'),
    ('mVertexDecl', 'Q5VertexDeclaration'),
    ('mVertexParameters', 'DCArray<Q5EffectBinaryDataCg::ParameterLocation>'),
    ('mFragmentParameters', 'DCArray<Q5EffectBinaryDataCg::ParameterLocation>'),
    ('mVertexConstants', 'DCArray<Q5EffectBinaryDataCg::ConstAssignment>'),
    ('mFragmentConstants', 'DCArray<Q5EffectBinaryDataCg::ConstAssignment>'),
    ('mStateBlock', 'Q5RenderStateBlock'),
    ('mStateMask', 'Q5RenderStateBlock'),
])
TECHNIQUE = ms.Class('Q5EffectBinaryDataCg::Technique', [
    ('mTechnique', 'int'),
    ('mPasses', 'DCArray<Q5EffectBinaryDataCg::Pass>'),
])
DATA = ms.Class('Q5EffectBinaryData', [('mPlatform', 'int')])
DATA_CG = ms.Class('Q5EffectBinaryDataCg', [
    ('Baseclass_Q5EffectBinaryData', 'Q5EffectBinaryData', ms.F_BASE_CLASS),
    ('mTechniques', 'DCArray<Q5EffectBinaryDataCg::Technique>'),
])
DATA_CG_GL = ms.Class('Q5EffectBinaryDataCg_GL', [
    ('Baseclass_Q5EffectBinaryDataCg', 'Q5EffectBinaryDataCg', ms.F_BASE_CLASS),
])


def write_blocks(w, v):
    blocks = v.get('@blocks', [])
    w.i32(len(blocks))
    for b in blocks:
        at = w.begin_block()
        name = b.get('class', 'Q5EffectBinaryDataCg_GL')
        w.symbol(ms.Sym(name))
        # Any class's block holds the body of this platform's data class.
        w.value('Q5EffectBinaryDataCg_GL', data_value(b))
        w.end_block(at)


BINARY = ms.Class('Q5EffectBinary', [
    ('mStateCrc', 'unsigned long'),
    ('mVersion', 'int'),
    ('mEffectType', 'int'),
    ('mEffectFeatures', 'unsigned long'),
    ('mEffectVariance', 'unsigned long'),
], after=write_blocks)


def pass_value(p):
    # A new pass's state block and mask are the default states' words.
    return {
        'mVertexProgram': p.get('vertex', ''), 'mFragmentProgram': p.get('fragment', ''),
        'mVertexDecl': {'mMask': p.get('decl', 0)},
        'mVertexParameters': [{'mParameter': a, 'mLocation': b} for a, b in p.get('vertex_params', [])],
        'mFragmentParameters': [{'mParameter': a, 'mLocation': b} for a, b in p.get('fragment_params', [])],
        'mVertexConstants': [{'mLocation': a, 'mValue': b} for a, b in p.get('vertex_consts', [])],
        'mFragmentConstants': [{'mLocation': a, 'mValue': b} for a, b in p.get('fragment_consts', [])],
        'mStateBlock': p['state'], 'mStateMask': p['mask'],
    }


def data_value(b):
    cg = {'Baseclass_Q5EffectBinaryData': {'mPlatform': b.get('platform', 7)},
          'mTechniques': [{'mTechnique': t['technique'], 'mPasses': [pass_value(p) for p in t.get('passes', [])]}
                          for t in b.get('techniques', [])]}
    return {'Baseclass_Q5EffectBinaryDataCg': cg}


def main(argv):
    with open(argv[1]) as f:
        d = json.load(f)
    w = ms.writer([VERTEX_DECL, PARAMETER, CONSTANT, PASS, TECHNIQUE, DATA, DATA_CG, DATA_CG_GL, BINARY],
                  debug_strings=d.get('debug_strings', True), symbol_texts=d.get('symbol_texts', True))
    w.declare_custom('BinaryBuffer', write_binary_buffer)
    w.declare_custom('Q5RenderStateBlock', write_state_block)
    w.write('Q5EffectBinary', {
        'mStateCrc': d.get('state_crc', 0), 'mVersion': d.get('version', 0), 'mEffectType': d['type'],
        'mEffectFeatures': d.get('features', 0), 'mEffectVariance': d.get('variance', 0),
        '@blocks': d.get('blocks', []),
    })
    w.save(argv[2])


if __name__ == '__main__':
    main(sys.argv)
