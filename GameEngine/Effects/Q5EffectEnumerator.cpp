// The reachable effects and the composition of their sources.

#include "Effects/Q5EffectEnumerator.h"

#include <algorithm>
#include <set>

#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectBinaryData.h"
#include "Effects/Q5EffectsManager.h"

namespace {

// The feature bits a triangle set can ask for.
constexpr uint32_t kMeshFeatures[] = {0x1, 0x2, 0x10, 0x8, 0x80, 0x100};
// Light-count words of the lights interface: three lights, two, one (or only the directional), none.
constexpr uint32_t kLightCounts[] = {0x0, 0x2, 0x4, 0x8};

void Add(std::vector<Q5EffectRequest>& out, std::set<String>& seen, Q5EffectType type, unsigned long f,
         unsigned long v) {
    f &= Q5EffectsManager::kEffectFeatures[type];
    v &= Q5EffectsManager::kEffectVariance[type];
    f = Q5EffectsManager::GetFeaturesForVariance(f, v);
    if (!Q5EffectsManager::ValidateFeatures(f, v)) return;
    const String name = Q5EffectsManager::GetShaderName(Q5EffectsManager::kEffectName[type], f, v) + "." +
                        Q5EffectBinary::kExtension;
    if (seen.insert(name).second) out.push_back({type, f, v, name});
}

}  // namespace

std::vector<Q5EffectRequest> Q5EffectEnumerator::EnumerateReachable() {
    if (!Q5EffectsManager::kEffectName[0]) Q5EffectsManager::FillTables();
    std::vector<Q5EffectRequest> out;
    std::set<String> seen;
    const Q5EffectType meshTypes[] = {eEffect_NormalMap3Lights, eEffect_NPRendering, eEffect_NPRenderingNoSilhouette,
                                      eEffect_NPRenderingEnv, eEffect_FXScreenSpaceUV, eEffect_ScenePreZ,
                                      eEffect_ScenePreZAlphaTest, eEffect_Movie};
    for (Q5EffectType type : meshTypes)
        for (uint32_t set = 0; set < 64; ++set) {
            unsigned long f = 0;
            for (int b = 0; b < 6; ++b)
                if (set & (1u << b)) f |= kMeshFeatures[b];
            for (uint32_t lights : kLightCounts)
                for (uint32_t vnd : {0u, 0x1u})
                    for (uint32_t vntm : {0u, 0x10u})
                        for (uint32_t fog : {0u, 0x100u}) Add(out, seen, type, f, lights | vnd | vntm | fog);
        }
    Add(out, seen, eEffect_Text, 0, 0);
    std::sort(out.begin(), out.end(), [](const Q5EffectRequest& a, const Q5EffectRequest& b) { return a.mName < b.mName; });
    return out;
}

String Q5EffectEnumerator::SourceFileName(Q5EffectType type) {
    return String(Q5EffectsManager::kEffectName[type]) + ".glsl";
}

String Q5EffectEnumerator::ComposeSource(const Q5EffectRequest& r, bool vertex, const String& common,
                                         const String& typeText) {
    String text = "#version 100\n";
    text += vertex ? "#define VERTEX\n" : "#define FRAGMENT\n";
    for (const Q5EffectsManager::Suffix& s : Q5EffectsManager::kFeatureSuffixes)
        if (r.mFeatures & s.mBit) text += String("#define FX") + s.mpText + "\n";
    for (const Q5EffectsManager::Suffix& s : Q5EffectsManager::kVarianceSuffixes)
        if (r.mVariance & s.mBit) text += String("#define FX") + s.mpText + "\n";
    text += common;
    text += "\n";
    text += typeText;
    return text;
}

Q5EffectBinary* Q5EffectEnumerator::MakeBinary(const Q5EffectRequest& r, const String& vertexText,
                                               const String& fragmentText) {
    auto* data = new Q5EffectBinaryDataCg_GL();
    Q5EffectBinaryDataCg::Technique technique;
    technique.mTechnique = 0;
    Q5EffectBinaryDataCg::Pass pass;
    pass.mVertexProgram.SetData(int(vertexText.size()), vertexText.data());
    pass.mFragmentProgram.SetData(int(fragmentText.size()), fragmentText.data());
    pass.mStateBlock = Q5RenderStateBlock::kEmpty;
    pass.mStateMask = Q5RenderStateBlock::kEmpty;
    technique.mPasses.Push_Back(pass);
    data->mTechniques.Push_Back(technique);
    auto* binary = new Q5EffectBinary();
    binary->mVersion = 1;
    binary->mEffectType = r.mType;
    binary->mEffectFeatures = r.mFeatures;
    binary->mEffectVariance = r.mVariance;
    binary->AddData(data);
    return binary;
}
