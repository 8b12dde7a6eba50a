// The registration boilerplate every node and child kind shares: class id,
// flags, the registry record (filled on first use), the factory and the
// example object.
#pragma once

#include "DialogGraph/DlgNode.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

#define DLG_NODE_KIND(Class)                                                   \
public:                                                                        \
    unsigned GetClassFlags() const override;                                   \
    int GetClassID() const override;                                           \
    const DlgNodeClassInfo* GetClassInfo() const override { return &ClassInfo(); } \
    MetaClassDescription* GetMetaClassDescription() const override;            \
    static const DlgNodeClassInfo& ClassInfo();                                \
    static void RegisterClass() { DlgNode::msNodeClasses.push_back(&ClassInfo()); } \
    static const DlgNodeFactory& GetFactory() { return *ClassInfo().mpFactory; }

#define DLG_CHILD_KIND(Class)                                                  \
public:                                                                        \
    int GetClassID() const override;                                           \
    const DlgChildClassInfo* GetClassInfo() const override { return &ClassInfo(); } \
    const char* GetTypeKeyword() const override;                               \
    MetaClassDescription* GetMetaClassDescription() const override;            \
    static const DlgChildClassInfo& ClassInfo();                               \
    static void RegisterClass() { DlgChild::msChildClasses.push_back(&ClassInfo()); }

// In the kind's source file.
#define DLG_NODE_KIND_IMPL(Class, id, name, flags)                             \
    unsigned Class::GetClassFlags() const { return flags; }                    \
    MetaClassDescription* Class::GetMetaClassDescription() const {             \
        return MetaClassDescription_Typed<Class>::GetMetaClassDescription();   \
    }                                                                          \
    int Class::GetClassID() const { return id; }                               \
    const DlgNodeClassInfo& Class::ClassInfo() {                               \
        static const Class sExampleNode;                                       \
        static const DlgNodeFactory sFactory{[]() -> DlgNode* {                \
            Class* node = new Class();                                         \
            node->Initialize();                                                \
            return node;                                                       \
        }};                                                                    \
        static const DlgNodeClassInfo sInfo{Symbol(name), id, flags, &sFactory, &sExampleNode}; \
        return sInfo;                                                          \
    }

#define DLG_CHILD_KIND_IMPL(Class, id, name, owner, keyword)                   \
    int Class::GetClassID() const { return id; }                               \
    const char* Class::GetTypeKeyword() const { return keyword; }              \
    MetaClassDescription* Class::GetMetaClassDescription() const {             \
        return MetaClassDescription_Typed<Class>::GetMetaClassDescription();   \
    }                                                                          \
    const DlgChildClassInfo& Class::ClassInfo() {                              \
        static const Class sExampleChild;                                      \
        static const DlgChildClassInfo sInfo{&sExampleChild, Symbol(name), id, owner}; \
        return sInfo;                                                          \
    }
