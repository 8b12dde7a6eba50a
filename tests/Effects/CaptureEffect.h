// An effect that keeps every upload instead of sending it to GL, for the
// interface tests: what each parameter last received and how often.
#pragma once

#include <map>
#include <vector>

#include "Effects/Q5Effect.h"

class CaptureEffect : public Q5Effect {
public:
    CaptureEffect() : Q5Effect(eEffect_NormalMap3Lights) {}
    int  InternalGetNumPasses(int) override { return 1; }
    int  InternalBegin(int) override { return 1; }
    void InternalEnd() override {}
    void InternalBeginPass(unsigned) override {}
    void InternalEndPass() override {}
    bool InternalValidateTechnique(int) override { return true; }
    void InternalGetNeededParameters(Q5EffectParameters& out) override { out = Q5EffectParameters::smAllParameters; }
    void InternalDrawPrimitives(const Q5RenderInst&, int) override {}

    bool InternalSetFXConstScalar(EffectParameters p, float v) override { return Keep(p, &v, 1); }
    bool InternalSetFXConstVector(EffectParameters p, const float* v) override { return Keep(p, v, 4); }
    bool InternalSetFXConstVectorArray(EffectParameters p, unsigned n, const float* v) override { return Keep(p, v, 4 * n); }
    bool InternalSetFXConstMatrix(EffectParameters p, const float* m) override { return Keep(p, m, 16); }
    bool InternalSetFXConstMatrixArray(EffectParameters p, unsigned n, const float* m) override { return Keep(p, m, 16 * n); }
    bool InternalSetFXConstTexture(EffectParameters p, Q5Texture* t) override {
        mTextures[p] = t;
        ++mCount[p];
        return false;
    }

    bool Has(EffectParameters p) const { return mValues.count(p) || mTextures.count(p); }
    std::map<int, std::vector<float>> mValues;
    std::map<int, Q5Texture*> mTextures;
    std::map<int, int> mCount;

private:
    bool Keep(EffectParameters p, const float* v, unsigned n) {
        mValues[p].assign(v, v + n);
        ++mCount[p];
        return true;
    }
};
