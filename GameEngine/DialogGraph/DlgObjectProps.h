// Property sets of nodes and children (user, production and a third kind),
// and the groups of the system settings whose sets become their parents.
#pragma once

#include <set>
#include <vector>

#include "Foundation/UID.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"

class DlgChild;
class DlgNode;
class MetaClassDescription;
class MetaStream;
class PropertySet;

class DlgObjectProps {
public:
    enum PropsTypeT { eUserProps = 1, eProductionProps = 2, eLangProps = 4 };

    DlgObjectProps() = default;
    DlgObjectProps(const DlgObjectProps& other);
    DlgObjectProps& operator=(const DlgObjectProps& other);
    ~DlgObjectProps() { Clear(); }

    // False for any type but 1, 2 and 4.
    bool HasProps(PropsTypeT type) const;
    // Made empty on first request; null for a type with no storage.
    PropertySet* GetProps(PropsTypeT type);
    void ClearProps(PropsTypeT type);
    void Clear();

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Flags mFlags;

private:
    PropertySet** PropsByType(PropsTypeT type);
    PropertySet* mpProps[3] = {nullptr, nullptr, nullptr};
};

class DlgObjectPropsOwner {
public:
    virtual ~DlgObjectPropsOwner() = default;
    virtual void GetSystemParentMatches(DlgObjectProps::PropsTypeT type, std::set<Handle<PropertySet>>& out) = 0;

    // Hooks the matching system groups' sets in as parents of the user and
    // production sets.
    void UpdateSystemParents();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgObjectProps mDlgObjectProps;
};

class DlgObjectPropsMap : public UID::Generator {
public:
    struct GroupDefinition : public UID::Owner {
        enum { eAllNodesAndChildren = 1000, eAllNodes = 1001, eAllChildren = 1002 };

        bool Match(const DlgNode* node) const;
        bool Match(const DlgChild* child) const;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

        int mGroupCat = eAllNodesAndChildren;
        int mVer = 1;
        Handle<PropertySet> mhProps;
    };

    DlgObjectPropsMap() = default;
    DlgObjectPropsMap(const DlgObjectPropsMap& other);
    DlgObjectPropsMap& operator=(const DlgObjectPropsMap& other);
    ~DlgObjectPropsMap() { Clear(); }

    GroupDefinition* AddGroupDef();
    void Clear();
    bool GetMatches(const DlgNode* node, std::set<Handle<PropertySet>>& out) const;
    bool GetMatches(const DlgChild* child, std::set<Handle<PropertySet>>& out) const;
    int GetNumGroups() const { return (int)mGroupDefs.size(); }
    GroupDefinition* GetGroup(int index) const;

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

private:
    std::vector<GroupDefinition*> mGroupDefs;
};

