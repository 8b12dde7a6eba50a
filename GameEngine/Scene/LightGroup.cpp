// Light groups: membership, the nearest-light queries and the per-frame
// change counter.
#include "Scene/LightGroup.h"

#include <algorithm>
#include <cmath>

#include "Containers/StdGlobals.h"

GPool* LightGroup::smMyGPool = nullptr;

// The engine-wide pool, unless records are larger on this build than its
// blocks: then a pool of the same name with blocks of the record's size.
static GPool* MakePool() {
    const StdGlobals::PoolSpec* spec = StdGlobals::FindPoolSpec("LightGroup");
    if (spec && spec->mElementSize >= (int)sizeof(LightGroup))
        return StdGlobals::GetGlobalPool("LightGroup", (int)sizeof(LightGroup));
    return new GPool(true, "LightGroup", (int)sizeof(LightGroup), spec ? spec->mInitialCount : 32,
                     spec ? spec->mGrowCount : 32);
}

void* LightGroup::operator new(size_t size) {
    if (!smMyGPool) smMyGPool = MakePool();
    return smMyGPool->Alloc((int)size, "LightGroup");
}

void LightGroup::operator delete(void* p) {
    if (p) smMyGPool->Free(p);
}

LightGroup::~LightGroup() {
    mLights.clear();
    mPositions.Clear();
    mOnFlags.Clear();
}

// ---- Membership

void LightGroup::AddLight(Ptr<LightInstance> light) {
    mLights.push_back(light);
    mbMembershipChanged = true;
}

void LightGroup::RemoveLight(Ptr<LightInstance> light) {
    const size_t before = mLights.size();
    mLights.remove_if([&](const Ptr<LightInstance>& p) { return p.get() == light.get(); });
    if (mLights.size() != before) mbMembershipChanged = true;
}

void LightGroup::ClearGroup() {
    mLights.clear();
    mbMembershipChanged = true;
}

// ---- Queries

static float DistanceTo(const Vector3& p, LightInstance* light) {
    const Vector3 d = light->GetWorldTransform().mTrans - p;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

static bool IsOnOfType(const LightInstance* light, int type) {
    return light && light->mbOn && light->mLightType.mLightType == type;
}

void LightGroup::FindDirectionalLight(const Vector3& p, Ptr<LightInstance>& light) {
    // Cleared so that a light switched off since the caller's last search is not handed back.
    light = nullptr;
    float best = 1000000.0f;
    for (const Ptr<LightInstance>& l : mLights) {
        if (!IsOnOfType(l, LightType::eDirectional)) continue;
        const float d = DistanceTo(p, l);
        if (best > d) {
            light = l;
            best = d;
        }
    }
}

void LightGroup::FindLightLocalAmbient(const Vector3& p, Ptr<LightInstance>& light) {
    light = nullptr;
    float best = 10000000.0f;
    for (const Ptr<LightInstance>& l : mLights) {
        if (!IsOnOfType(l, LightType::eLocalAmbient)) continue;
        const float d = DistanceTo(p, l);
        if (best > d) {
            light = l;
            best = d;
        }
    }
}

bool LightGroup::HasLightLocalAmbient() const {
    for (const Ptr<LightInstance>& l : mLights)
        if (IsOnOfType(l, LightType::eLocalAmbient)) return true;
    return false;
}

void LightGroup::FindLight2PointLights(const Vector3& p, Ptr<LightInstance>& first, Ptr<LightInstance>& second,
                                       bool useRadii) {
    first = nullptr;
    second = nullptr;
    float b1 = 10000000.0f, b2 = 10000000.0f;
    for (const Ptr<LightInstance>& l : mLights) {
        if (!IsOnOfType(l, LightType::ePointLight)) continue;
        float d = DistanceTo(p, l);
        if (useRadii) {
            // Out of range ranks behind every light in range, yet still fills an empty slot.
            if (d > l->mMaxDistance) d = 9999999.0f;
            else if (d > l->mMinDistance) d -= l->mMinDistance;
            else d = 0.0f;
        }
        if (!(d < b2)) continue;
        if (d < b1) {
            second = first;
            b2 = b1;
            first = l;
            b1 = d;
        } else {
            second = l;
            b2 = d;
        }
    }
}

void LightGroup::FindLight3PointLights(const Vector3& p, float tolerance, Ptr<LightInstance>& first,
                                       Ptr<LightInstance>& second, Ptr<LightInstance>& third, bool useRadii) {
    first = nullptr;
    second = nullptr;
    third = nullptr;
    float b1 = 10000000.0f, b2 = 10000000.0f, b3 = 10000000.0f;
    for (const Ptr<LightInstance>& l : mLights) {
        if (!IsOnOfType(l, LightType::ePointLight) || l->mIntensity == 0.0f || l->mDimmer == 0.0f) continue;
        float d = DistanceTo(p, l);
        if (useRadii) {
            if (d >= l->mMaxDistance) {
                if (d - l->mMaxDistance > tolerance) continue;
                d = l->mMaxDistance;
            } else if (d > l->mMinDistance) {
                d -= l->mMinDistance;
            } else {
                d = 0.0f;
            }
        }
        if (!(d < b3)) continue;
        if (d >= b2) {
            third = l;
            b3 = d;
        } else if (d >= b1) {
            third = second;
            b3 = b2;
            second = l;
            b2 = d;
        } else {
            third = second;
            second = first;
            b3 = b2;
            b2 = b1;
            first = l;
            b1 = d;
        }
    }
}

// ---- Change tracking

void LightGroup::PeriodicCall() {
    _UpdateLightPositions();
    _UpdateLightOnOff();
    mbMembershipChanged = false;
}

void LightGroup::_UpdateLightPositions() {
    if (mbMembershipChanged || (int)mLights.size() != mPositions.GetSize()) {
        ++mChangeCount;
        mPositions.Clear();
        for (const Ptr<LightInstance>& l : mLights) mPositions.Push_Back(l->GetWorldPosition());
        return;
    }
    int i = 0;
    for (const Ptr<LightInstance>& l : mLights) {
        const Vector3 now = l->GetWorldPosition();
        const Vector3 d = now - mPositions[i];
        if (d.x * d.x + d.y * d.y + d.z * d.z >= 0.00000001f) {
            ++mChangeCount;
            mPositions[i] = now;
        }
        ++i;
    }
}

void LightGroup::_UpdateLightOnOff() {
    if (mbMembershipChanged || (int)mLights.size() != mOnFlags.GetSize()) {
        ++mChangeCount;
        mOnFlags.Clear();
        for (const Ptr<LightInstance>& l : mLights) mOnFlags.Push_Back(l->mbOn);
        return;
    }
    int i = 0;
    for (const Ptr<LightInstance>& l : mLights) {
        if (l->mbOn != mOnFlags[i]) {
            ++mChangeCount;
            mOnFlags[i] = l->mbOn;
        }
        ++i;
    }
}
