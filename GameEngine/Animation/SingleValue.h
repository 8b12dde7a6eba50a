// Values that hold one constant: SingleValue<T>, the contribution-carrying
// float of navigation cameras, and the packed Vector3 and Quaternion constants.
#pragma once

#include "Animation/AnimBlend.h"
#include "Animation/AnimationValueInterface.h"
#include "ObjectModel/MetaOperationDescription.h"

// Serialize (20) of a value body that is its mValue alone.
MetaOpResult SingleValueSerializeMember(void* pValue, const MetaClassDescription* pValueDesc, void* pUserData);

template <class T>
class SingleValue : public AnimationValueInterfaceBase {
public:
    SingleValue() : mValue(DefaultValue()) {}
    explicit SingleValue(const T& value) : mValue(value) {}

    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    void ComputeValue(void* value, float* contribution, float, float) override {
        *static_cast<T*>(value) = mValue;
        contribution[0] = 1.0f;
        if constexpr (std::is_same_v<T, Transform>) contribution[1] = 1.0f;
    }
    bool IsPoseValue() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<SingleValue<T>>::GetMetaClassDescription();
    }

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData) {
        return SingleValueSerializeMember(&static_cast<SingleValue<T>*>(pObj)->mValue,
                                          MetaClassDescription_Typed<T>::GetMetaClassDescription(), pUserData);
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        MetaAddBaseClass<SingleValue<T>, AnimationValueInterfaceBase>(pDesc);
        pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    }

    T mValue;

private:
    // Arithmetic values start at zero (the format leaves them to the loader).
    static T DefaultValue() {
        if constexpr (std::is_same_v<T, Transform>) return Transform::kIdentity;
        else if constexpr (std::is_arithmetic_v<T>) return T(0);
        else return T();
    }
};

// A float whose owner also sets the weight it reports.
template <class T>
class SingleContributionValue : public AnimationValueInterfaceBase {
    static_assert(std::is_same_v<T, float>);
public:
    MetaClassDescription* GetValueClassDescription() override {
        return MetaClassDescription_Typed<T>::GetMetaClassDescription();
    }
    void ComputeValue(void* value, float* contribution, float, float) override {
        *static_cast<T*>(value) = mValue;
        contribution[0] = mContribution;
    }
    bool IsPoseValue() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescription_Typed<SingleContributionValue<T>>::GetMetaClassDescription();
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
        MetaAddBaseClass<SingleContributionValue<T>, AnimationValueInterfaceBase>(pDesc);
    }

    T     mValue = T(0);
    float mContribution = 1.0f;
};

// A Vector3 stored as one 32-bit code of three 10-bit fields over a bound,
// or as a marker followed by the raw vector.
class SingleVector3Value : public AnimationValueInterfaceBase {
public:
    static constexpr float kMaxBounds[3] = {1.0f, 1.5f, 2.0f};
    static constexpr uint32_t kRawCode = 0xFFFFFFFFu;

    MetaClassDescription* GetValueClassDescription() override;
    void ComputeValue(void* value, float* contribution, float, float) override {
        *static_cast<Vector3*>(value) = mValue;
        contribution[0] = 1.0f;
    }
    bool IsPoseValue() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override;

    // False for a code whose bound index is 3 (no such bound).
    static bool DecompressValue(uint32_t code, Vector3& out);
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Vector3 mValue;
};

// A Quaternion stored in its 32-bit compressed form.
class SingleQuaternionValue : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueClassDescription() override;
    void ComputeValue(void* value, float* contribution, float, float) override {
        *static_cast<Quaternion*>(value) = mValue;
        contribution[0] = 1.0f;
    }
    bool IsPoseValue() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override;

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Quaternion mValue;
};
