// The registration boilerplate every node and child kind shares: class id,
// flags, the registry record (msNodeInfo, msChildInfo) that PopulateClassInfo
// fills, the kind's factory (DlgNodeFactory<Kind>::msFactory) and the example
// object (mExampleNode, mExampleChild).
#pragma once

#include "DialogGraph/DlgNode.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

#define DLG_NODE_KIND(Class)                                                   \
public:                                                                        \
    unsigned GetClassFlags() const override;                                   \
    int GetClassID() const override;                                           \
    const DlgNodeClassInfo* GetClassInfo() const override;                     \
    MetaClassDescription* GetMetaClassDescription() const override;            \
    static void PopulateClassInfo();                                           \
    static void RegisterClass() {                                              \
        PopulateClassInfo();                                                   \
        DlgNode::msNodeClasses.push_back(&msNodeInfo);                         \
    }                                                                          \
    static const DlgNodeFactory& GetFactory();                                 \
    static DlgNodeClassInfo msNodeInfo;                                        \
    static const Class mExampleNode;

#define DLG_CHILD_KIND(Class)                                                  \
public:                                                                        \
    int GetClassID() const override;                                           \
    const DlgChildClassInfo* GetClassInfo() const override;                    \
    const char* GetTypeKeyword() const override;                               \
    MetaClassDescription* GetMetaClassDescription() const override;            \
    static void PopulateClassInfo();                                           \
    static void RegisterClass() {                                              \
        PopulateClassInfo();                                                   \
        DlgChild::msChildClasses.push_back(&msChildInfo);                      \
    }                                                                          \
    static DlgChildClassInfo msChildInfo;                                      \
    static const Class mExampleChild;

// In the kind's source file, after the statics its constructor uses. The
// record is also filled on first use, for kinds asked before registration.
#define DLG_NODE_KIND_IMPL(Class, Kind, id, name, flags)                       \
    class DlgNodeFactory##Kind : public DlgNodeFactory {                       \
    public:                                                                    \
        DlgNode* CreateNode() const override {                                 \
            Class* node = new Class();                                         \
            node->Initialize();                                                \
            return node;                                                       \
        }                                                                      \
        static const DlgNodeFactory##Kind msFactory;                           \
    };                                                                         \
    const DlgNodeFactory##Kind DlgNodeFactory##Kind::msFactory;                \
    DlgNodeClassInfo Class::msNodeInfo;                                        \
    const Class Class::mExampleNode;                                           \
    unsigned Class::GetClassFlags() const { return flags; }                    \
    MetaClassDescription* Class::GetMetaClassDescription() const {             \
        return MetaClassDescription_Typed<Class>::GetMetaClassDescription();   \
    }                                                                          \
    int Class::GetClassID() const { return id; }                               \
    const DlgNodeFactory& Class::GetFactory() { return DlgNodeFactory##Kind::msFactory; } \
    void Class::PopulateClassInfo() {                                          \
        msNodeInfo.mName = Symbol(name);                                       \
        msNodeInfo.mClassID = id;                                              \
        msNodeInfo.mpFactory = &DlgNodeFactory##Kind::msFactory;               \
        msNodeInfo.mpExampleNode = &mExampleNode;                              \
        msNodeInfo.mClassFlags = Class().GetClassFlags();                      \
    }                                                                          \
    const DlgNodeClassInfo* Class::GetClassInfo() const {                      \
        if (!msNodeInfo.mpFactory) PopulateClassInfo();                        \
        return &msNodeInfo;                                                    \
    }

#define DLG_CHILD_KIND_IMPL(Class, id, name, owner, keyword)                   \
    DlgChildClassInfo Class::msChildInfo;                                      \
    const Class Class::mExampleChild;                                          \
    int Class::GetClassID() const { return id; }                               \
    const char* Class::GetTypeKeyword() const { return keyword; }              \
    MetaClassDescription* Class::GetMetaClassDescription() const {             \
        return MetaClassDescription_Typed<Class>::GetMetaClassDescription();   \
    }                                                                          \
    void Class::PopulateClassInfo() {                                          \
        msChildInfo.mpExampleChild = &mExampleChild;                           \
        msChildInfo.mName = Symbol(name);                                      \
        msChildInfo.mClassID = id;                                             \
        msChildInfo.mOwningNodeClassID = owner;                                \
    }                                                                          \
    const DlgChildClassInfo* Class::GetClassInfo() const {                     \
        if (!msChildInfo.mpExampleChild) PopulateClassInfo();                  \
        return &msChildInfo;                                                   \
    }
