// The ".anm" resource: a named, timed bundle of animated values. A version-4
// file's values are built in place in one block and read their packed keys
// from one data block; older layouts make each value on the heap.
#pragma once

#include <cstdint>

#include "Animation/AnimationValueInterface.h"
#include "Containers/DCArray.h"
#include "Containers/Ptr.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaOperationDescription.h"

class MetaStream;

class Animation {
public:
    Animation() = default;
    // Copying hands the values and blocks over; the source keeps its name and length.
    Animation(Animation& other);
    Animation& operator=(Animation& other);
    virtual ~Animation();

    void Clear();
    // The first value with that name and additive bit, of that value class and
    // target type when they are given (null, 0 match any).
    AnimationValueInterfaceBase* FindAnimatedValue(const Symbol& name, MetaClassDescription* valueDesc,
                                                   int targetType, bool additive) const;
    // Takes the value out of the list and destroys it; the caller's pointer is cleared.
    void RemoveAnimatedValue(Ptr<AnimationValueInterfaceBase>& value);
    void DestroyAnimatedValue(AnimationValueInterfaceBase* value);
    // Appends a value the animation then owns (tools and in-memory animations).
    void AddAnimatedValue(AnimationValueInterfaceBase* value) { mValues.Push_Back(value); }
    int  GetNumValues() const { return mValues.GetSize(); }
    AnimationValueInterfaceBase* GetValue(int i) const { return mValues[i].get(); }
    // The object-cache record, when the animation was loaded as a resource.
    HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }

    // Reads or writes the whole resource; false (after one message naming the
    // file) when a read found the value section damaged.
    bool Serialize(MetaStream* stream);

    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetMetaClassObjPointer() const { return const_cast<Animation*>(this); }

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* pUserData);
    static MetaOpResult MetaOperation_ObjectState(void* pObj, const MetaClassDescription*,
                                                  const MetaMemberDescription*, void* pUserData);
    static MetaOpResult MetaOperation_GetLength(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData);
    static MetaOpResult MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* pUserData);
    static MetaOpResult MetaOperation_SetObjectName(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData);
    // Hands every value to the chore agent instance being built (the user data).
    static MetaOpResult MetaOperation_AddToChoreInst(void* pObj, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    uint32_t mFlags = 0;
    int      mVersion = 0;
    Symbol   mName;
    float    mLength = 0.0f;
    DCArray<Ptr<AnimationValueInterfaceBase>> mValues;

private:
    void TakeFrom(Animation& other);
    bool ReadValueSection(MetaStream* stream, const char** why);
    bool ReadValuesV4(MetaStream* stream, int numValues, const char** why);
    bool ReadValuesOld(MetaStream* stream, int numValues, const char** why);
    bool ReadValueBody(AnimationValueInterfaceBase* value, AnimationValueSerializeContext* context, int version);
    bool ReadNames(MetaStream* stream, const char** why);
    void WriteValueSection(MetaStream* stream);
    bool InValueBlock(const AnimationValueInterfaceBase* value) const;

    uint8_t*          mpValueBlock = nullptr;
    int               mValueBlockSize = 0;
    uint8_t*          mpDataBlock = nullptr;
    HandleObjectInfo* mpHandleObjectInfo = nullptr;
};

inline void PtrModifyRefCount(Animation*, int) {}

// Registers the animation types and the mixer operations with the type system.
void Animation_RegisterTypes();

// The value classes ".anm" files may name: only these are built from a file.
namespace AnimationValueTypes {
void RegisterAll();
void Register(MetaClassDescription* desc);
bool IsValueClass(const MetaClassDescription* desc);
// The value interface inside an object of a registered class.
AnimationValueInterfaceBase* AsValue(void* obj, const MetaClassDescription* desc);
}  // namespace AnimationValueTypes
