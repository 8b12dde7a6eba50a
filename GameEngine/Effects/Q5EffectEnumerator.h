// What the engine can ask for on this device, and how an effect binary is
// made from the authored sources: the list of every reachable effect (type,
// features, variance, resource name), the GLSL texts of one of them, and the
// binary holding those texts. Used by the packer and by the build check.
#pragma once

#include <cstdint>
#include <vector>

#include "Effects/Q5EffectTypes.h"
#include "Foundation/String.h"

class Q5EffectBinary;

struct Q5EffectRequest {
    Q5EffectType  mType;
    unsigned long mFeatures;
    unsigned long mVariance;
    String        mName;   // "<shader name>.q5fxb"
};

class Q5EffectEnumerator {
public:
    // Meshes (types 0, 1, 2, 3, 12, 17, 18 with the features a triangle set
    // asks for and the variance the interfaces give), text, billboards and
    // cursors (5) and movies (6). Shadow and after-effect variants are not
    // reachable here: no light casts shadows and the after-effect chain does
    // not run on this device. Sorted by name, each once.
    static std::vector<Q5EffectRequest> EnumerateReachable();

    // The source file of a type under the shader folder: "<type name>.glsl".
    static String SourceFileName(Q5EffectType type);
    // "#version 100", the stage and one FX_<suffix> define per suffix of the
    // effect, then the common text and the type's text.
    static String ComposeSource(const Q5EffectRequest& request, bool vertex, const String& common,
                                const String& typeText);
    // A binary of one technique (0) of one pass holding the two texts; the pass
    // takes its render states from the draw.
    static Q5EffectBinary* MakeBinary(const Q5EffectRequest& request, const String& vertexText,
                                      const String& fragmentText);
};
