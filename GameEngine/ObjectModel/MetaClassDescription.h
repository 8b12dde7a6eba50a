// The run-time description of a registered type and of its members: what the
// generic operations walk, what streams name, and the registry that finds a
// type by its symbol or by its file extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/MetaOperationDescription.h"

class SerializedVersionInfo;

enum MetaClassFlags : uint32_t {
    MetaFlag_NotSerialized = 0x1,
    MetaFlag_NoBlock = 0x2,              // written without a block
    MetaFlag_ValueType = 0x4,
    MetaFlag_ValueTypeData = 0x8,
    MetaFlag_ContainerType = 0x100,      // derived from ContainerInterface
    MetaFlag_ScriptEnum = 0x200,         // pushed to scripts as text
    MetaFlag_Heap = 0x400,               // the description itself lives on the heap
    MetaFlag_ScriptTransient = 0x800,    // script tables handed to the collector
    MetaFlag_EnumType = 0x8000,
    MetaFlag_HandleType = 0x20000,
    MetaFlag_RenderResource = 0x200000,
    MetaFlag_NoSizeCheck = 0x400000,     // block overruns are not reported
    MetaFlag_Initialized = 0x20000000,
    // Loaded into the device, an object keeps no copy of what its file held:
    // written back, it would make a file that does not load, so it is not saved.
    MetaFlag_NotSavable = 0x40000000,
};

enum MetaMemberFlags : uint32_t {
    MetaMemberFlag_NotSerialized = 0x1,
    MetaMemberFlag_NoBlock = 0x2,
    MetaMemberFlag_BaseClass = 0x10,     // named "Baseclass_<type>"
    MetaMemberFlag_0x20 = 0x20,          // carried by some members; no effect on streams
    MetaMemberFlag_EnumIntType = 0x40,   // an int with named values
    MetaMemberFlag_FlagType = 0x40000,   // a bit set with named flag values
};

// One named value of an int member (or one named bit of a bit-set member).
struct MetaEnumDescription {
    const char*          mpEnumName = nullptr;
    int                  mEnumIntValue = 0;
    MetaEnumDescription* mpNext = nullptr;
    uint32_t             mFlags = 0;   // 0x20: marks the end of the range, not a value to choose
};

class MetaMemberDescription {
public:
    ~MetaMemberDescription();

    MetaClassDescription* GetMemberClassDescription() const { return mpGetMemberTypeDesc(); }
    // Appends a named value (the list keeps registration order).
    MetaMemberDescription& AddEnumValue(const char* name, int value, uint32_t flags = 0);
    // Appends a named bit of a bit-set member (registration order kept).
    MetaMemberDescription& AddFlagValue(const char* name, int value);

    String                  mName;
    int64_t                 mOffset = 0;
    uint32_t                mFlags = 0;
    MetaClassDescription*   mpHostClass = nullptr;
    MetaMemberDescription*  mpNextMember = nullptr;
    MetaEnumDescription*    mpEnumDescriptions = nullptr;
    MetaEnumDescription*    mpFlagDescriptions = nullptr;
    MetaClassDescription* (*mpGetMemberTypeDesc)() = nullptr;
};

class MetaClassDescription {
public:
    // Per-type functions filled by MetaClassDescription_Typed<T>.
    struct Glue {
        void* (*New)() = nullptr;                       // null when T has no default constructor
        // Construct and CopyConstruct are null when T cannot be made that way.
        void  (*Delete)(void*) = nullptr;
        void  (*Construct)(void*) = nullptr;
        void  (*CopyConstruct)(void* dst, const void* src) = nullptr;
        void  (*Destroy)(void*) = nullptr;
        void  (*CastToConcreteObject)(void** ppObj, const MetaClassDescription** ppDesc) = nullptr;
    };

    MetaClassDescription() = default;
    MetaClassDescription(const MetaClassDescription&) = delete;
    MetaClassDescription& operator=(const MetaClassDescription&) = delete;

    // The extension must stay the first field: the file system reads it as the type's key.
    const char*              mpExt = nullptr;
    // Further extensions of the same resource class, null-terminated (or null).
    const char* const*       mpExtAliases = nullptr;
    const char*              mpTypeInfoName = nullptr;   // normalised name
    uint64_t                 mHash = 0;                  // Symbol of the normalised name
    uint32_t                 mFlags = 0;
    uint32_t                 mClassSize = 0;
    SerializedVersionInfo*   mpCompiledVersionSerializedVersionInfo = nullptr;
    MetaMemberDescription*   mpFirstMember = nullptr;
    MetaOperationDescription* mpFirstOperation = nullptr;
    MetaClassDescription*    mpNextMetaClassDescription = nullptr;
    Glue                     mGlue;

    // Sets the normalised name that MetaTypeName registered for the type (else
    // the demangled name, spaces normalised), its hash and the initialised flag,
    // and links the description into the registry. A description is built once.
    void Initialize(const std::type_info& info);
    // For types built at run time (script enums): the given name is copied.
    void Initialize(const char* typeName);
    bool IsInitialized() const { return (mFlags & MetaFlag_Initialized) != 0; }

    // The registry.
    static MetaClassDescription* FindMetaClassDescription(const Symbol& typeSymbol);
    static MetaClassDescription* FindMetaClassDescription(unsigned long long hash);
    static MetaClassDescription* FindMetaClassDescriptionByExtention(const char* ext);
    static MetaClassDescription* GetFirstMetaClassDescription();
    // Records the normalised name Initialize(type_info) gives a type.
    static void RegisterTypeName(const std::type_info& info, const String& name);
    // Frees what the descriptions own and empties the registry; the last step of
    // shutdown. Typed descriptions are built afresh when next asked for.
    static void Shutdown();
    static int GetGeneration();

    void GetDescriptionSymbol(Symbol& out) const { out = Symbol(mHash); }
    Symbol GetDescriptionSymbol() const { return Symbol(mHash); }
    String GetToolDescriptionName() const { return String(mpTypeInfoName ? mpTypeInfoName : ""); }

    // Object life cycle through the glue.
    // Whether values of the type can be made in place (false for abstract
    // types and those whose glue constructs nothing).
    bool  CanConstruct() const { return mGlue.Construct != nullptr && mClassSize > 0; }
    void* New() const;
    void  Delete(void* pObj) const;
    void  Construct(void* pObj) const;
    void  CopyConstruct(void* pDst, const void* pSrc) const;
    void  Destroy(void* pObj) const;
    // The address of the given base inside the object (itself for its own type), null when not a base.
    void* CastToBase(const void* pObj, const MetaClassDescription* pBaseDesc) const;
    // Turns an object and its description into the most derived ones.
    void  CastToConcreteObject(void** ppObj, const MetaClassDescription** ppDesc) const;

    MetaMemberDescription* GetMemberDescription(const String& name) const;
    MetaOperation GetOperationSpecialization(int id) const;
    // The first installation of an id stays in force; later ones are ignored.
    void InstallSpecializedMetaOperation(MetaOperationDescription* pOp) const;
    void InstallSpecializedMetaOperation(int id, MetaOperation fn) const;

    // Appends a member; its type's description is fetched lazily through the getter.
    MetaMemberDescription* AddMember(const String& name, int64_t offset, uint32_t flags,
                                     MetaClassDescription* (*getMemberTypeDesc)());
    int GetNumMembers() const;

private:
    void Link();
    void FreeOwned();

    mutable std::vector<MetaOperationDescription*> mOwnedOperations;
    String mTypeNameStorage;
};
