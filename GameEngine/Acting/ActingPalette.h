// The data of a palette class: acting resources (one animation or chore each),
// palettes (sets of gestures with their timing) and palette groups (moods with
// their idles). A palette owns its resources; copies are deep.
#pragma once

#include <memory>
#include <vector>

#include "Acting/ActingOverridablePropOwner.h"
#include "Animation/AnimOrChore.h"
#include "Foundation/UID.h"
#include "ObjectModel/EnumBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

// An array that owns its elements. Its owner writes and reads it by hand, so
// type descriptions list it as not serialized; it is not copied whole.
template <class T>
class OwningPtrArray : public std::vector<std::unique_ptr<T>> {
public:
    OwningPtrArray() = default;
    OwningPtrArray(const OwningPtrArray&) = delete;
    OwningPtrArray& operator=(const OwningPtrArray&) = delete;
    OwningPtrArray(OwningPtrArray&&) = default;
    OwningPtrArray& operator=(OwningPtrArray&&) = default;
};

class ActingResource : public ActingOverridablePropOwner {
public:
    ActingResource() = default;
    explicit ActingResource(const Handle<PropertySet>& runtimeParent) : ActingOverridablePropOwner(runtimeParent) {}
    ActingResource(const ActingResource& other) = default;
    ActingResource& operator=(const ActingResource& other) = default;
    ~ActingResource() override = default;

    void DuplicateSelf(ActingResource& dest, const Handle<PropertySet>& newParent) const;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    AnimOrChore mResource;
};

class ActingPalette : public ActingOverridablePropOwner, public UID::Owner {
public:
    struct EnumActiveDuring : public EnumBase {
        enum : int { eAlways = 1, eTalking = 2, eListening = 3 };
        int mVal = eTalking;
        bool operator==(const EnumActiveDuring& o) const { return mVal == o.mVal; }
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct EnumEndRelativeTo : public EnumBase {
        enum : int { eBeginning = 1, eEnd = 2 };
        int mVal = eBeginning;
        bool operator==(const EnumEndRelativeTo& o) const { return mVal == o.mVal; }
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    enum : uint32_t { eCurrentFormat = 0x1 };

    ActingPalette() { Init(); }
    explicit ActingPalette(int groupMembershipUID) : mGroupMembershipUID(groupMembershipUID) { Init(); }
    // A copy owns copies of the resources.
    ActingPalette(const ActingPalette& other);
    ActingPalette& operator=(const ActingPalette& other);
    ~ActingPalette() override;

    void Init();
    ActingResource* AddResource(const String& fileName);
    void RemoveResource(const String& name);
    const std::vector<std::unique_ptr<ActingResource>>& GetResources() const { return mResourcePtrs; }
    void DuplicateSelf(ActingPalette& dest, UID::Generator& generator, const Handle<PropertySet>& newParent) const;

    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_LoadDependentResources(void*, const MetaClassDescription*,
                                                             const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String            mName = "please enter palette name";
    TRange<float>     mTimeBetweenActions{2.0f, 10.0f};
    TRange<float>     mFirstActionDelayRange;
    TRange<float>     mSpilloutBufPreRange;
    TRange<float>     mSpilloutBufPostRange;
    EnumEndRelativeTo mFirstActionEndRel;
    EnumActiveDuring  mActiveDuring;
    OwningPtrArray<ActingResource> mResourcePtrs;
    int               mGroupMembershipUID = UID::Generator::UninitUID();
    Flags             mFlags;

private:
    void CopyResources(const ActingPalette& other);
};

class ActingPaletteGroup : public UID::Owner {
public:
    ActingPaletteGroup() = default;
    virtual ~ActingPaletteGroup() = default;
    ActingPaletteGroup(const ActingPaletteGroup&) = default;
    ActingPaletteGroup& operator=(const ActingPaletteGroup&) = default;

    // The override when it is not negative (flag cleared), else the default (flag set).
    float GetIdleTransitionTime(bool& usedDefault) const;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String      mName = "New Palette Group";
    AnimOrChore mIdle;
    AnimOrChore mTalkingIdle;
    float       mWeight = 1.0f;
    float       mIdleTransitionTimeOverride = -1.0f;
    AnimOrChore mTransitionIn;
    AnimOrChore mTransitionOut;
};

// Named as the stored layouts name the owning arrays.
META_TYPE_NAME(OwningPtrArray<ActingResource>, "DCArray<Ptr<ActingResource>>")
META_TYPE_NAME(OwningPtrArray<ActingPalette>, "DCArray<Ptr<ActingPalette>>")
META_TYPE_NAME(OwningPtrArray<ActingPaletteGroup>, "DCArray<Ptr<ActingPaletteGroup>>")
