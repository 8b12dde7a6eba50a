// Callback records that call Lua functions: LUAFunction calls its function
// with the value it is called with; LUAPropertyKeyCallback, installed by a
// script on a property key, calls its function with the key and its value.
// Every live LUAFunction is on one list, so all references can be dropped
// before the Lua state closes.
#pragma once

#include "Containers/FunctionBase.h"
#include "Containers/LinkedListBase.h"
#include "Foundation/GPool.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "lua.h"

class PropertySet;

class LUAFunction : public FunctionBase, public ListNode<LUAFunction, 0> {
public:
    // No function (reference -1).
    LUAFunction();
    // A reference to the value at the index of the main state, then one value
    // popped from its top (a caller passing the top index consumes the value).
    explicit LUAFunction(int index);
    explicit LUAFunction(const String& name);
    // Leaves the list; the reference is not released here.
    ~LUAFunction() override;
    // A copy would share the reference that either may release.
    LUAFunction(const LUAFunction&) = delete;
    LUAFunction& operator=(const LUAFunction&) = delete;

    unsigned long GetID() const override { return (unsigned long)mLuaFunctionRef; }
    MetaClassDescription* GetArg1MetaClassDescription() const override;
    // Runs the function with the value (as Execute does); nothing without one.
    void Call(void* obj, MetaClassDescription* type) override;
    using FunctionBase::Call;

    // The global of that name (-1 when missing); the old reference is released.
    virtual void SetLuaFunction(const String& name);
    // Releases the reference; the record stays and calls nothing.
    virtual void Clear();
    // Clears every live record (the shutdown of the script host).
    static void ClearLuaFunctions();

    int GetLuaFunctionRef() const { return mLuaFunctionRef; }

    static void* operator new(size_t size);
    static void  operator delete(void* block);
    static void* operator new(size_t, void* where) { return where; }
    static void  operator delete(void*, void*) {}
    static GPool& smMyGPool;   // never destroyed: blocks may be freed by objects outliving the statics
    static LinkedListBase<LUAFunction, 0> sLuaFunctionList;

protected:
    int mLuaFunctionRef = -1;

private:
    static unsigned sDestroyed;   // ClearLuaFunctions restarts when records die under it
};

class LUAPropertyKeyCallback : public LUAFunction {
public:
    LUAPropertyKeyCallback() = default;
    // Forgets the set, then as LUAFunction's.
    ~LUAPropertyKeyCallback() override;

    // The CRC-32 of the key's eight bytes seeded with the reference: the same
    // function on the same key gives the same id.
    unsigned long GetID() const override;
    MetaClassDescription* GetArg1MetaClassDescription() const override { return mpKeyType; }
    // Runs the function with the key (a symbol object) and the key's value in its set.
    void Call(void* obj, MetaClassDescription* type) override;
    using FunctionBase::Call;

    // Takes the value on top of L (moving the given count of values from a
    // coroutine to the main state first); the old reference is released.
    void SetLuaFunction(lua_State* L, int count);
    void SetLuaFunction(const String& name) override { LUAFunction::SetLuaFunction(name); }
    // Releases the reference, then leaves the set's callbacks of the key; the
    // set owns the record, so this deletes it.
    void Clear() override;

    // Filled by the installer.
    void SetKey(const Symbol& key, PropertySet* set, MetaClassDescription* keyType) {
        mKey = key;
        mpPropertySet = set;
        mpKeyType = keyType;
    }

    static void* operator new(size_t size);
    static void  operator delete(void* block);
    static void* operator new(size_t, void* where) { return where; }
    static void  operator delete(void*, void*) {}
    static GPool& smMyGPool;   // never destroyed: blocks may be freed by objects outliving the statics

private:
    Symbol                mKey;
    PropertySet*          mpPropertySet = nullptr;
    MetaClassDescription* mpKeyType = nullptr;
};
