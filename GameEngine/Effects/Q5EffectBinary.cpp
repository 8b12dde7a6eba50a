// Reading and writing "q5fxb" files, choosing this platform's data block and
// the variance siblings.

#include "Effects/Q5EffectBinary.h"

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectBinaryData.h"
#include "Effects/Q5EffectsManager.h"
#include "Foundation/ConsoleBase.h"
#include "Game/Platform.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

Q5EffectBinary::~Q5EffectBinary() {
    DeleteData();
    delete mpEffect;
    mpEffect = nullptr;
}

void Q5EffectBinary::DeleteData() {
    for (Q5EffectBinaryData* d : mData) delete d;
    mData.clear();
}

Q5Effect* Q5EffectBinary::GetEffect() {
    if (mpEffect) return mpEffect;
    const int platform = Platform::GetPlatformType();
    for (Q5EffectBinaryData* d : mData) {
        auto* gl = dynamic_cast<Q5EffectBinaryDataCg_GL*>(d);
        if (!gl || (gl->mPlatform != platform && platform != 1)) continue;
        SetEstimatedVramUsage(gl->GetEstimatedVramUsage());
        mpEffect = gl->CreateEffect(Q5EffectType(mEffectType));
        if (mpEffect) mpEffect->Initialize();
        return mpEffect;
    }
    ConsoleMessage(0) << "Shader " << mEffectType << " does not support this platform.\n";
    return nullptr;
}

void Q5EffectBinary::SetEffect(Q5Effect* effect) {
    delete mpEffect;
    mpEffect = effect;
    if (mpEffect) mpEffect->Initialize();
}

Handle<Q5EffectBinary> Q5EffectBinary::GetVariance(unsigned long v) {
    if (unsigned(mEffectType) >= unsigned(eEffect_Count)) return Handle<Q5EffectBinary>();
    v &= Q5EffectsManager::kEffectVariance[mEffectType];
    if (v == mEffectVariance || !Q5EffectsManager::ValidateFeatures(mEffectFeatures, v))
        return mpSelf ? Handle<Q5EffectBinary>(mpSelf) : Handle<Q5EffectBinary>();
    auto it = mVariants.find(v);
    if (it != mVariants.end()) return it->second;
    Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(Q5EffectType(mEffectType), mEffectFeatures, v);
    if (h.HasObject()) mVariants[v] = h;
    return h;
}

void Q5EffectBinary::OnDeviceReset() {
    // An effect built in memory (no file behind its record) could not be made again.
    if (!mpEffect || !mpSelf || mpSelf->GetObjectName().empty()) return;
    delete mpEffect;
    mpEffect = nullptr;
    if (mData.empty()) mpSelf->Revert("");
}

namespace {

// The data block types this reader accepts: registered and derived from the abstract block.
Q5EffectBinaryData* NewDataBlock(const MetaClassDescription* desc) {
    static MetaClassDescription* base = MetaClassDescription_Typed<Q5EffectBinaryData>::GetMetaClassDescription();
    if (!desc || desc == base) return nullptr;
    void* obj = desc->New();
    if (!obj) return nullptr;
    if (!desc->CastToBase(obj, base)) {
        desc->Delete(obj);
        return nullptr;
    }
    return static_cast<Q5EffectBinaryData*>(desc->CastToBase(obj, base));
}

bool ReadBlocks(Q5EffectBinary* binary, MetaStream* stream) {
    int count = 0;
    stream->serialize_int(count);
    if (stream->GetErrorBits() || !stream->CheckCount(count, 12, "Q5EffectBinary")) return false;
    for (int i = 0; i < count; ++i) {
        stream->BeginBlock();
        Symbol sym;
        stream->serialize_Symbol(sym);
        const MetaClassDescription* desc = MetaClassDescription::FindMetaClassDescription(sym);
        Q5EffectBinaryData* data = NewDataBlock(desc);
        if (!data) {
            ConsoleMessage(0, "Render") << "In Effect " << Q5EffectsManager::kEffectName[binary->mEffectType]
                                        << ", Unrecognized Q5EffectData '" << "" << "'\n";
            stream->SkipToEndOfCurrentBlock();
        } else {
            const bool ok = PerformMetaSerialize(stream, data, data->GetMetaClassDescription());
            binary->AddData(data);
            if (!ok) return false;
        }
        if (!stream->EndBlock()) return false;
    }
    return true;
}

// Technique numbers index an eight-entry table of the effect.
bool TechniquesInRange(Q5EffectBinary* binary, const String& name) {
    for (Q5EffectBinaryData* d : binary->GetData())
        if (auto* cg = dynamic_cast<Q5EffectBinaryDataCg*>(d))
            for (const Q5EffectBinaryDataCg::Technique& t : cg->mTechniques)
                if (t.mTechnique < 0 || t.mTechnique >= eEffectTechnique_Count) {
                    ConsoleMessage(0, "Render") << "MetaOperation_Serialize: The effect \"" << name
                                                << "\" has technique " << t.mTechnique << ", outside 0 to 7\n";
                    return false;
                }
    return true;
}

}  // namespace

MetaOpResult Q5EffectBinary::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                     const MetaMemberDescription* pMember, void* pUserData) {
    auto* binary = static_cast<Q5EffectBinary*>(pObj);
    auto* stream = static_cast<MetaStream*>(pUserData);
    if (stream->IsWrite()) binary->mStateCrc = Q5EffectsManager::mStateCrc;
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) != eMetaOp_Succeed || stream->GetErrorBits())
        return eMetaOp_Fail;

    if (stream->IsWrite()) {
        int count = int(binary->mData.size());
        stream->serialize_int(count);
        for (Q5EffectBinaryData* d : binary->mData) {
            stream->BeginBlock();
            MetaClassDescription* desc = d->GetMetaClassDescription();
            stream->AddVersionInfo(desc);
            Symbol sym = desc->GetDescriptionSymbol();
            stream->serialize_Symbol(sym);
            PerformMetaSerialize(stream, d, desc);
            stream->EndBlock();
        }
        // The texts stay: a binary can be written again (the packer checks it links).
        binary->GetEffect();
        return stream->GetErrorBits() ? eMetaOp_Fail : eMetaOp_Succeed;
    }

    if (binary->mEffectType < 0 || binary->mEffectType >= eEffect_Count) {
        ConsoleMessage(0, "Render") << "MetaOperation_Serialize: The effect \"" << stream->GetName()
                                    << "\" has effect type " << binary->mEffectType << ", outside 0 to 44\n";
        return eMetaOp_Fail;
    }
    if (!ReadBlocks(binary, stream) || !TechniquesInRange(binary, stream->GetName())) {
        binary->DeleteData();
        if (!(stream->GetErrorBits() & MetaStream::eMetaStreamError_Corrupt))
            stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return eMetaOp_Fail;
    }
    binary->GetEffect();
    binary->DeleteData();
    return eMetaOp_Succeed;
}

MetaOpResult Q5EffectBinary::MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                      const MetaMemberDescription*, void* pUserData) {
    auto* binary = static_cast<Q5EffectBinary*>(pObj);
    auto* info = static_cast<HandleObjectInfo*>(pUserData);
    binary->mpSelf = info;
    if (binary->GetEstimatedVramUsage() != 0) {
        info->SetHeapUsage(unsigned(sizeof(Q5EffectBinary)));
        info->SetVramUsage(binary->GetEstimatedVramUsage());
    }
    return eMetaOp_Succeed;
}

void Q5EffectBinary::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = kExtension;
    pDesc->mFlags |= MetaFlag_RenderResource;
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Q5EffectBinary::MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &Q5EffectBinary::MetaOperation_AddToCache);
    META_MEMBER(pDesc, Q5EffectBinary, mStateCrc);
    META_MEMBER(pDesc, Q5EffectBinary, mVersion);
    META_MEMBER(pDesc, Q5EffectBinary, mEffectType);
    META_MEMBER(pDesc, Q5EffectBinary, mEffectFeatures);
    META_MEMBER(pDesc, Q5EffectBinary, mEffectVariance);
    // Data blocks are found by their symbol while reading: their types must be known by then.
    MetaClassDescription_Typed<Q5EffectBinaryDataCg_GL>::GetMetaClassDescription();
}
