// The overridable acting values shared by style guides, palette classes,
// palettes and resources: a property set of their own whose only parent is the
// set of the level above, so a key a level leaves out is read from above.
#pragma once

#include "Containers/Map.h"
#include "Foundation/String.h"
#include "Foundation/TRect.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/MetaOperationDescription.h"

class MetaStream;
class PropertySet;

// Resource group name to weight.
class ResourceGroups {
public:
    Map<String, float> mGroups;
    bool operator==(const ResourceGroups& o) const { return mGroups == o.mGroups; }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class ActingOverridablePropOwner {
public:
    static constexpr uint32_t kSerializationMarker = 0xBEEFF00D;
    enum : uint32_t { eNoOverriddenValues = 0x1 };

    ActingOverridablePropOwner() = default;
    explicit ActingOverridablePropOwner(const Handle<PropertySet>& runtimeParent);
    ActingOverridablePropOwner(const ActingOverridablePropOwner& other);
    ActingOverridablePropOwner& operator=(const ActingOverridablePropOwner& other);
    virtual ~ActingOverridablePropOwner();

    void CreateOverridableValuesPropertySet();
    Handle<PropertySet> GetOverridableValuesHandle();
    PropertySet* GetOverridableValues() const { return mpOverridableValues; }
    // The seven keys with their default values.
    void CreateKeys();

    void SetPriority(int priority);
    void SetFadeInOut(float seconds);
    void SetPreDelay(float seconds);
    void SetPostDelay(float seconds);
    // The value found for the key (here or above), created here when no level has it.
    TRange<float>* GetScaleRange();
    TRange<float>* GetContributionRange();

    void SetRuntimePropertyParent(const Handle<PropertySet>& parent);
    const Handle<PropertySet>& GetRuntimePropertyParent() const { return mhRuntimePropertyParent; }
    // Makes the destination's values a copy of these, parented to newParent
    // when it names a loaded set, else keeping the destination's parent.
    void DuplicateSelf(ActingOverridablePropOwner& dest, const Handle<PropertySet>& newParent) const;

    // The marker, the flags and the set (current form) or the bare set (old form).
    bool SerializeOverridable(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Flags mSerializationFlags;

private:
    void DeleteSet();
    TRange<float>* GetRange(const Symbol& key);

    PropertySet*        mpOverridableValues = nullptr;
    Handle<PropertySet> mhRuntimePropertyParent;
};
