// Bodies of the constant values.
#include "Animation/SingleValue.h"

#include <cmath>

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

MetaOpResult SingleValueSerializeMember(void* pValue, const MetaClassDescription* pValueDesc, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    if (!stream) return eMetaOp_Fail;
    return PerformMetaSerialize(stream, pValue, pValueDesc) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaClassDescription* SingleVector3Value::GetValueClassDescription() {
    return MetaClassDescription_Typed<Vector3>::GetMetaClassDescription();
}
MetaClassDescription* SingleVector3Value::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<SingleVector3Value>::GetMetaClassDescription();
}

bool SingleVector3Value::DecompressValue(uint32_t code, Vector3& out) {
    const uint32_t index = code >> 30;
    if (index >= 3) return false;
    const float b = kMaxBounds[index];
    auto field = [b](uint32_t f) {
        const float v = -b + (2.0f * b * (float)f) / 1023.0f;
        return std::fmin(std::fmax(v, -b), b);
    };
    out = Vector3(field(code & 0x3FF), field((code >> 10) & 0x3FF), field((code >> 20) & 0x3FF));
    return true;
}

// Writing stores the raw form, which every reader takes back exactly.
MetaOpResult SingleVector3Value::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                         const MetaMemberDescription*, void* pUserData) {
    SingleVector3Value* v = static_cast<SingleVector3Value*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    if (!stream) return eMetaOp_Fail;
    Vector3* raw = &v->mValue;
    uint32_t code = kRawCode;
    stream->serialize_uint32(code);
    if (code == kRawCode)
        return PerformMetaSerialize(stream, raw) ? eMetaOp_Succeed : eMetaOp_Fail;
    if (stream->GetErrorBits() || !DecompressValue(code, v->mValue)) return eMetaOp_Fail;
    return eMetaOp_Succeed;
}

void SingleVector3Value::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<SingleVector3Value, AnimationValueInterfaceBase>(pDesc);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}

MetaClassDescription* SingleQuaternionValue::GetValueClassDescription() {
    return MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription();
}
MetaClassDescription* SingleQuaternionValue::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<SingleQuaternionValue>::GetMetaClassDescription();
}

MetaOpResult SingleQuaternionValue::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                            const MetaMemberDescription*, void* pUserData) {
    SingleQuaternionValue* v = static_cast<SingleQuaternionValue*>(pObj);
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    if (!stream) return eMetaOp_Fail;
    uint32_t code = stream->IsWrite() ? v->mValue.Compress() : 0;
    stream->serialize_uint32(code);
    if (stream->IsRead()) v->mValue = Quaternion::Decompress(code);
    return stream->GetErrorBits() ? eMetaOp_Fail : eMetaOp_Succeed;
}

void SingleQuaternionValue::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<SingleQuaternionValue, AnimationValueInterfaceBase>(pDesc);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}
