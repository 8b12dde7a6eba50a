// Animations: value ownership and the ".anm" value section.
#include "Animation/Animation.h"

#include <cstring>
#include <new>
#include <vector>

#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/AnimationValueSerializeContext.h"
#include "Animation/Chore.h"
#include "Animation/PhonemeKey.h"
#include "Animation/PhonemeTable.h"
#include "Animation/ProceduralEyes.h"
#include "Animation/Q5VertexBufferSample.h"
#include "Containers/MetaInitialize.h"
#include "FileSystem/FileInterface.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/String.h"
#include "Foundation/SymbolTable.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {
constexpr std::align_val_t kBlockAlign{32};
// Instances in the value block sit on 16-byte steps, whatever this build's sizes.
constexpr int64_t kInstanceAlign = 16;
int64_t InstanceSize(const MetaClassDescription* desc) {
    return ((int64_t)desc->mClassSize + kInstanceAlign - 1) & ~(kInstanceAlign - 1);
}
// The bit reader may fetch whole words past the last field.
constexpr int kDataSlack = 8;

// The name without its folders: after the last backslash, else after the last slash.
String FileNameOf(const String& path) {
    size_t p = path.find_last_of('\\');
    if (p == String::npos) p = path.find_last_of('/');
    return p == String::npos ? path : String(path.substr(p + 1));
}
}  // namespace

Animation::Animation(Animation& other) { TakeFrom(other); }

Animation& Animation::operator=(Animation& other) {
    if (this != &other) {
        Clear();
        mFlags = 0;
        TakeFrom(other);
    }
    return *this;
}

Animation::~Animation() {
    Clear();
    mpHandleObjectInfo = nullptr;
}

void Animation::TakeFrom(Animation& other) {
    mName = other.mName;
    mLength = other.mLength;
    for (Ptr<AnimationValueInterfaceBase>& v : other.mValues) mValues.Push_Back(v);
    other.mValues.Clear();
    mpValueBlock = other.mpValueBlock;
    mValueBlockSize = other.mValueBlockSize;
    mpDataBlock = other.mpDataBlock;
    other.mpValueBlock = nullptr;
    other.mValueBlockSize = 0;
    other.mpDataBlock = nullptr;
}

bool Animation::InValueBlock(const AnimationValueInterfaceBase* value) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(value);
    return mpValueBlock && p >= mpValueBlock && p < mpValueBlock + mValueBlockSize;
}

void Animation::DestroyAnimatedValue(AnimationValueInterfaceBase* value) {
    if (!value || (value->mFlags & AnimationValueInterfaceBase::eNotOwnedByAnimation)) return;
    if (InValueBlock(value)) value->~AnimationValueInterfaceBase();
    else delete value;
}

void Animation::Clear() {
    for (Ptr<AnimationValueInterfaceBase>& v : mValues) DestroyAnimatedValue(v.get());
    mValues.Clear();
    if (mpValueBlock) ::operator delete(mpValueBlock, kBlockAlign);
    if (mpDataBlock) ::operator delete(mpDataBlock, kBlockAlign);
    mpValueBlock = nullptr;
    mpDataBlock = nullptr;
    mValueBlockSize = 0;
    mLength = 0.0f;
}

AnimationValueInterfaceBase* Animation::FindAnimatedValue(const Symbol& name, MetaClassDescription* valueDesc,
                                                          int targetType, bool additive) const {
    for (const Ptr<AnimationValueInterfaceBase>& p : mValues) {
        AnimationValueInterfaceBase* v = p.get();
        if (!v) continue;
        if (valueDesc && v->GetValueClassDescription() != valueDesc) continue;
        if (targetType != 0 && (int)v->GetTargetType() != targetType) continue;
        if (((v->mFlags & AnimationValueInterfaceBase::eAdditive) != 0) != additive) continue;
        if (v->mName == name) return v;
    }
    return nullptr;
}

void Animation::RemoveAnimatedValue(Ptr<AnimationValueInterfaceBase>& value) {
    for (int i = 0; i < mValues.GetSize(); ++i)
        if (mValues[i].get() == value.get()) {
            AnimationValueInterfaceBase* v = value.get();
            mValues.Remove(i);
            value = nullptr;
            DestroyAnimatedValue(v);
            return;
        }
}

MetaClassDescription* Animation::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<Animation>::GetMetaClassDescription();
}

// ---- Reading

// A body may carry a flags word of its own; whatever it says, the value stays
// owned the way it was built.
bool Animation::ReadValueBody(AnimationValueInterfaceBase* value, AnimationValueSerializeContext* context,
                              int version) {
    const uint32_t built = value->mFlags;
    const bool ok = value->SerializeIn(context, version);
    const uint32_t read = value->mFlags;
    value->mFlags = built;
    value->SetSharedFlags(read);
    return ok;
}

bool Animation::ReadValuesV4(MetaStream* stream, int numValues, const char** why) {
    int dataSize = 0, numTypes = 0;
    stream->serialize_int(dataSize);
    stream->serialize_int(numTypes);
    // Everything the data block holds is copied from the file's bodies.
    if (dataSize < 0 || dataSize > stream->GetBytesRemaining()) { *why = "data size beyond the file"; return false; }
    if (numTypes < 0 || (int64_t)numTypes * 12 > stream->GetBytesRemaining()) { *why = "type count beyond the file"; return false; }

    struct Record { const MetaClassDescription* desc; int count; int version; };
    std::vector<Record> records;
    int64_t total = 0, blockBytes = 0;
    for (int i = 0; i < numTypes; ++i) {
        Symbol type;
        uint16_t count = 0, version = 0;
        stream->serialize_Symbol(type);
        stream->serialize_uint16(count);
        stream->serialize_uint16(version);
        if (stream->GetErrorBits()) { *why = "type records cut short"; return false; }
        const MetaClassDescription* desc = MetaClassDescription::FindMetaClassDescription(type);
        if (!AnimationValueTypes::IsValueClass(desc)) { *why = "a type that is not an animated value"; return false; }
        records.push_back({desc, count, version});
        total += count;
        blockBytes += count * InstanceSize(desc);
    }
    if (total != numValues) { *why = "value count differs from the type records"; return false; }

    if (blockBytes > 0) {
        mpValueBlock = static_cast<uint8_t*>(::operator new((size_t)blockBytes, kBlockAlign));
        mValueBlockSize = (int)blockBytes;
    }
    const int dataBytes = ((dataSize + 3) & ~3) + kDataSlack;
    mpDataBlock = static_cast<uint8_t*>(::operator new((size_t)dataBytes, kBlockAlign));
    std::memset(mpDataBlock, 0, (size_t)dataBytes);

    AnimationValueSerializeContext context(stream);
    context.SetDataBlock(mpDataBlock, dataSize);
    int64_t pos = 0;
    for (const Record& r : records)
        for (int k = 0; k < r.count; ++k) {
            void* place = mpValueBlock + pos;
            r.desc->Construct(place);
            pos += InstanceSize(r.desc);
            AnimationValueInterfaceBase* v = AnimationValueTypes::AsValue(place, r.desc);
            mValues.Push_Back(v);
            if (!ReadValueBody(v, &context, r.version)) { *why = "a value body does not read"; return false; }
        }
    if (dataSize == 0) {
        ::operator delete(mpDataBlock, kBlockAlign);
        mpDataBlock = nullptr;
    }
    return true;
}

bool Animation::ReadValuesOld(MetaStream* stream, int numValues, const char** why) {
    int numTypes = 0;
    stream->serialize_int(numTypes);
    if (numTypes < 0 || (int64_t)numTypes * 8 > stream->GetBytesRemaining()) { *why = "type count beyond the file"; return false; }
    AnimationValueSerializeContext context(stream);
    int64_t total = 0;
    for (int i = 0; i < numTypes; ++i) {
        Symbol type;
        if (mVersion == 0) {
            String name;
            stream->serialize_String(name);
            type = Symbol(name);
        } else {
            stream->serialize_Symbol(type);
        }
        int count = 0;
        stream->serialize_int(count);
        if (stream->GetErrorBits()) { *why = "type records cut short"; return false; }
        const MetaClassDescription* desc = MetaClassDescription::FindMetaClassDescription(type);
        if (!AnimationValueTypes::IsValueClass(desc)) { *why = "a type that is not an animated value"; return false; }
        if (count < 0 || total + count > numValues) { *why = "value count differs from the type records"; return false; }
        total += count;
        for (int k = 0; k < count; ++k) {
            AnimationValueInterfaceBase* v = AnimationValueTypes::AsValue(desc->New(), desc);
            if (!v) { *why = "a value that cannot be made"; return false; }
            mValues.Push_Back(v);
            if (!ReadValueBody(v, &context, 0)) { *why = "a value body does not read"; return false; }
        }
    }
    if (total != numValues) { *why = "value count differs from the type records"; return false; }
    return true;
}

bool Animation::ReadNames(MetaStream* stream, const char** why) {
    uint16_t nameBytes = 0;
    stream->serialize_uint16(nameBytes);
    const int n = mValues.GetSize();
    if (nameBytes == 0) {
        for (int i = 0; i < n; ++i) stream->serialize_Symbol(mValues[i]->mName);
        return stream->GetErrorBits() == 0 || (*why = "names cut short", false);
    }
    SymbolTable* table = stream->GetSymbolTable();
    if (!table) { *why = "packed names without a symbol table"; return false; }
    if (nameBytes > stream->GetBytesRemaining()) { *why = "names cut short"; return false; }
    std::vector<uint8_t> bytes(((size_t)nameBytes + 3) / 4 * 4 + kDataSlack, 0);
    stream->serialize_bytes(bytes.data(), nameBytes);
    BitBuffer bits;
    bits.SetBuffer(bytes.data(), nameBytes);
    for (int i = 0; i < n; ++i) mValues[i]->mName = table->ReadSymbol(bits);
    return stream->GetErrorBits() == 0 || (*why = "names cut short", false);
}

bool Animation::ReadValueSection(MetaStream* stream, const char** why) {
    int numValues = 0;
    stream->serialize_int(numValues);
    if (stream->GetErrorBits()) { *why = "value section cut short"; return false; }
    // Every value takes at least one byte of the section.
    if (numValues < 0 || numValues > stream->GetBytesRemaining()) { *why = "value count beyond the file"; return false; }
    if (!(mVersion >= 4 ? ReadValuesV4(stream, numValues, why) : ReadValuesOld(stream, numValues, why)))
        return false;
    if (mVersion >= 3) {
        if ((int64_t)numValues * 4 > stream->GetBytesRemaining()) { *why = "flags cut short"; return false; }
        for (Ptr<AnimationValueInterfaceBase>& v : mValues) {
            uint32_t stored = 0;
            stream->serialize_uint32(stored);
            v->SetSharedFlags(stored);
        }
    }
    if (mVersion >= 2 && !ReadNames(stream, why)) return false;
    if (stream->GetErrorBits()) { *why = "value section cut short"; return false; }
    return true;
}

// ---- Writing: the newest layout, so that a written animation reads back whole.

void Animation::WriteValueSection(MetaStream* stream) {
    int numValues = mValues.GetSize();
    stream->serialize_int(numValues);
    int dataSize = 0;
    stream->serialize_int(dataSize);
    // One type record per run of values of one class keeps the list order.
    struct Run { MetaClassDescription* desc; int first; int count; };
    std::vector<Run> runs;
    for (int i = 0; i < numValues; ++i) {
        MetaClassDescription* desc = mValues[i]->GetMetaClassDescription();
        if (!runs.empty() && runs.back().desc == desc && runs.back().count < 0xFFFF) ++runs.back().count;
        else runs.push_back({desc, i, 1});
    }
    int numTypes = (int)runs.size();
    stream->serialize_int(numTypes);
    for (const Run& r : runs) {
        Symbol type = r.desc->GetDescriptionSymbol();
        uint16_t count = (uint16_t)r.count, version = 0;
        stream->serialize_Symbol(type);
        stream->serialize_uint16(count);
        stream->serialize_uint16(version);
    }
    for (const Run& r : runs)
        for (int i = r.first; i < r.first + r.count; ++i)
            PerformMetaSerialize(stream, mValues[i]->GetMetaClassObjPointer(), r.desc);
    for (Ptr<AnimationValueInterfaceBase>& v : mValues) {
        uint32_t shared = v->GetSharedFlags();
        stream->serialize_uint32(shared);
    }
    uint16_t nameBytes = 0;
    stream->serialize_uint16(nameBytes);
    for (Ptr<AnimationValueInterfaceBase>& v : mValues) stream->serialize_Symbol(v->mName);
}

bool Animation::Serialize(MetaStream* stream) {
    // The animation's own members, also for the classes built on it.
    MetaClassDescription* desc = MetaClassDescription_Typed<Animation>::GetMetaClassDescription();
    const bool reading = stream->IsRead();
    if (reading) Clear();
    else mVersion = 4;
    bool ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed;
    const char* why = "members do not read";
    if (ok) {
        stream->BeginBlock();
        if (reading) ok = !stream->GetErrorBits() && ReadValueSection(stream, &why);
        else WriteValueSection(stream);
        ok = stream->EndBlock() && ok;
        if (!ok && why[0] == 'm') why = "value section cut short";
    }
    if (mName.IsEmpty()) mName = Symbol(FileNameOf(stream->GetName()));
    if (reading && !ok) {
        ConsoleMessage(0) << "Animation::Serialize: \"" << stream->GetName() << "\": " << why << "\n";
        Clear();
    }
    return ok;
}

// ---- Type description

MetaOpResult Animation::MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<Animation*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Animation::MetaOperation_GetLength(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData) {
    if (float* out = static_cast<float*>(pUserData)) *out = static_cast<Animation*>(pObj)->mLength;
    return eMetaOp_Succeed;
}

// The members, then every value as its own class sees it; the state is reported, never a failure.
MetaOpResult Animation::MetaOperation_ObjectState(void* pObj, const MetaClassDescription* pDesc,
                                                  const MetaMemberDescription* pContext, void* pUserData) {
    Animation* a = static_cast<Animation*>(pObj);
    Meta::MetaOperation_ObjectState(pObj, pDesc, pContext, pUserData);
    for (Ptr<AnimationValueInterfaceBase>& v : a->mValues)
        if (v)
            PerformMetaOperation(v->GetMetaClassObjPointer(), v->GetMetaClassDescription(), nullptr,
                                 eMetaOpObjectState, &Meta::MetaOperation_ObjectState, pUserData);
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* pUserData) {
    static_cast<Animation*>(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pUserData);
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_SetObjectName(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData) {
    if (const String* name = static_cast<const String*>(pUserData)) static_cast<Animation*>(pObj)->mName = Symbol(*name);
    return eMetaOp_Succeed;
}

void Animation::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "anm";
    META_MEMBER(pDesc, Animation, mVersion);
    MetaAddMember<Flags>(pDesc, "mFlags", MetaMemberOffset(&Animation::mFlags));
    META_MEMBER(pDesc, Animation, mName);
    META_MEMBER(pDesc, Animation, mLength);
    META_MEMBER_FLAGS(pDesc, Animation, mValues, MetaMemberFlag_NotSerialized);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &MetaOperation_GetLength);
    pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &MetaOperation_ObjectState);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &MetaOperation_AddToCache);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &MetaOperation_SetObjectName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &MetaOperation_AddToChoreInst);
}

// The classes files may name by their type: embedded chore objects are found
// by name, so they must be known before the first file is read.
static void RegisterChoreClasses() {
    Chore_RegisterTypes();
    PhonemeKey_RegisterTypes();
    PhonemeTable_RegisterTypes();
    MetaClassDescription_Typed<Procedural_LookAt>::GetMetaClassDescription();
    MetaClassDescription_Typed<ProceduralEyes>::GetMetaClassDescription();
}

void Animation_RegisterTypes() {
    Meta_RegisterAnimMixerOperations();
    Q5VertexBufferSample_RegisterTypes();
    RegisterChoreClasses();
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration([] {
        AnimationValueTypes::RegisterAll();
        MetaClassDescription_Typed<Animation>::GetMetaClassDescription();
        RegisterChoreClasses();
    });
}
