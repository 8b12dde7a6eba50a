// The "q5fxb" resource: one effect type with one feature/variance combination.
// Its data blocks (one per platform) carry the GLSL texts; reading the file
// builds the effect and drops the texts. Siblings that differ only in variance
// are cached per binary.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ObjectModel/Handle.h"
#include "Render/Q5RenderResource.h"

class MetaClassDescription;
class MetaMemberDescription;
class Q5Effect;
class Q5EffectBinaryData;

class Q5EffectBinary : public Q5RenderResource {
public:
    static constexpr const char* kExtension = "q5fxb";

    Q5EffectBinary() = default;
    ~Q5EffectBinary() override;

    // Created on first use; null when no data block fits this platform.
    Q5Effect* GetEffect();
    void SetEffect(Q5Effect* effect);
    void SetHandleToSelf(const Handle<Q5EffectBinary>& self) { mpSelf = self.GetHandleObjectInfo(); }
    Handle<Q5EffectBinary> GetVariance(unsigned long variance);
    int GetEffectType() const { return mEffectType; }
    void OnDeviceReset() override;

    // Owned; appended in order.
    void AddData(Q5EffectBinaryData* data) { mData.push_back(data); }
    const std::vector<Q5EffectBinaryData*>& GetData() const { return mData; }
    void DeleteData();

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData);
    static MetaOpResult MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    unsigned long mStateCrc = 0;
    int           mVersion = 0;
    int           mEffectType = 0;
    unsigned long mEffectFeatures = 0;
    unsigned long mEffectVariance = 0;

private:
    std::vector<Q5EffectBinaryData*> mData;
    // The binary's own cache record; not a counted reference, since the record owns the binary.
    HandleObjectInfo* mpSelf = nullptr;
    Q5Effect* mpEffect = nullptr;
    std::map<unsigned long, Handle<Q5EffectBinary>> mVariants;
};
