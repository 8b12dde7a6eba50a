// The effect base: the call order, the constant setters and the hash-skipping
// application of a render instance's interfaces.

#include "Effects/Q5Effect.h"

#include "Effects/Q5EffectParameterInterface.h"
#include "Effects/Q5EffectsManager.h"
#include "Foundation/Color.h"
#include "Foundation/Matrix.h"
#include "Foundation/Vector.h"
#include "Render/Q5RenderInst.h"

uint32_t Q5Effect::smCurrentInterfaceHash[eEffectInterface_Count];
const Q5EffectParameterInterface* Q5Effect::smCurrentInterface[eEffectInterface_Count];

void Q5Effect::Initialize() {
    InternalGetNeededParameters(mNeededParameters);
    mSlotsOf = ~0u;
    InternalInitialize();
}

int Q5Effect::Begin() { return InternalBegin(Q5EffectsManager::mCurrentTechnique); }

void Q5Effect::EndPass() {
    InternalEndPass();
    for (int i = 0; i < eEffectInterface_Count; ++i) {
        smCurrentInterfaceHash[i] = 0;
        smCurrentInterface[i] = nullptr;
    }
}

bool Q5Effect::SetFXConst(EffectParameters p, const Vector3& v, float w) {
    const float f[4] = {v.x, v.y, v.z, w};
    return InternalSetFXConstVector(p, f);
}

bool Q5Effect::SetFXConst(EffectParameters p, const Vector4& v) {
    const float f[4] = {v.x, v.y, v.z, v.w};
    return InternalSetFXConstVector(p, f);
}

bool Q5Effect::SetFXConst(EffectParameters p, const Color& c) {
    const float f[4] = {c.r, c.g, c.b, c.a};
    return InternalSetFXConstVector(p, f);
}

bool Q5Effect::SetFXConst(EffectParameters p, const Matrix4& m) {
    return InternalSetFXConstMatrix(p, &m.m[0][0]);
}

bool Q5Effect::SetFXConstArray(EffectParameters p, unsigned long count, const Matrix4* m) {
    return count && m && InternalSetFXConstMatrixArray(p, unsigned(count), &m[0].m[0][0]);
}

bool Q5Effect::SetPrarametersForRendering(const Q5RenderInst& inst) { return ApplyInterfaces(inst, false); }

bool Q5Effect::SetPrarametersForRenderingFixed(const Q5RenderInst& inst) { return ApplyInterfaces(inst, true); }

uint32_t Q5Effect::NeededSlots() {
    if (mSlotsOf != Q5EffectParameters::smMadeCount) {
        mNeededSlots = 0;
        for (int j = 0; j < eEffectInterface_Count; ++j)
            if (mNeededParameters.Intersects(Q5EffectParameters::smParametersForInterface[j])) mNeededSlots |= 1u << j;
        mSlotsOf = Q5EffectParameters::smMadeCount;
    }
    return mNeededSlots;
}

bool Q5Effect::ApplyInterfaces(const Q5RenderInst& inst, bool fixed) {
    static_assert(eEffectInterface_Count <= 32, "a bit per slot");
    bool applied = false;
    for (uint32_t slots = NeededSlots(); slots; slots &= slots - 1) {
        const int j = __builtin_ctz(slots);
        Q5EffectParameterInterface* in = inst.mpInterfaces[j];
        // A missing interface: the slot is skipped.
        if (!in || in->GetHash() == smCurrentInterfaceHash[j]) continue;
        smCurrentInterfaceHash[j] = in->GetHash();
        const Q5EffectParameterInterface* previous = smCurrentInterface[j];
        smCurrentInterface[j] = in;
        InternalBeginInterface(EffectInterfaceType(j));
        if (fixed) in->ApplyFixed(this, previous);
        else in->Apply(this, mNeededParameters, previous);
        InternalEndInterface(EffectInterfaceType(j));
        applied = true;
    }
    return applied;
}
