// Style guides (".style"): how one character acts, as palette classes of which
// one is the default, at the top of the overridable acting values. Reading
// brings the oldest layout (classes by value, the default by index) up to date.
// StyleGuideRef: a reference from dialog data to one class (and group) of a
// guide, resolved through the style-guide override map.
#pragma once

#include <memory>
#include <vector>

#include "Acting/ActingPaletteClass.h"
#include "Containers/DArray.h"
#include "Containers/Set.h"

class StyleGuide : public UID::Generator, public ActingOverridablePropOwner {
public:
    enum : uint32_t { eCurrentLayout = 0x1 };

    StyleGuide();
    StyleGuide(const StyleGuide&) = delete;
    StyleGuide& operator=(const StyleGuide&) = delete;
    ~StyleGuide() override;

    ActingPaletteClass* AddPaletteClass(bool makeDefaultIfOnly);
    ActingPaletteClass* FindPaletteClass(int uid) const;
    // By name ignoring case, else by an alternate name.
    ActingPaletteClass* FindPaletteClass(const String& name) const;
    ActingPaletteClass* GetDefaultPaletteClass() const;
    // Every animation and chore the guide names.
    void GetDependentResources(Set<String>& names) const;

    static void Shutdown();

    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_LoadDependentResources(void*, const MetaClassDescription*,
                                                             const MetaMemberDescription*, void*);
    // User data: the Set<String> the names are added to.
    static MetaOpResult MetaOperation_GetDependentResources(void*, const MetaClassDescription*,
                                                            const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    OwningPtrArray<ActingPaletteClass> mPaletteClassPtrs;
    int   mDefPaletteClassID = UID::Generator::UninitUID();
    bool  mbGeneratesLookAts = true;
    Flags mFlags;
    int   mDefPaletteClassIndex = -1;
    // Old layout only; emptied as soon as it is read.
    DCArray<ActingPaletteClass> mPaletteClasses;
};

class StyleGuideRef {
public:
    StyleGuideRef() = default;
    StyleGuideRef(const StyleGuideRef&) = default;
    StyleGuideRef& operator=(const StyleGuideRef&) = default;

    Handle<StyleGuide> GetStyleGuide();
    ActingPaletteClass* GetPaletteClass() const;
    void SetPaletteClassUID(int uid);
    // Applies the style-guide override map once.
    void CheckIfOverridden();

    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Handle<StyleGuide> mhStyleGuide;
    int          mPaletteClassUID = -1;
    int          mPaletteClassGroupUID = -1;
    bool         mOverridden = false;
    int          mPaletteClassIndex = -1;
    DArray<bool> mPalettesUsed;
};

// Registers the acting types (style guides, maps, idles and their parts).
void Acting_RegisterTypes();
