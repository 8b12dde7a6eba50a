// A list of callable records fired in order with one value. A record may
// remove itself (or any other) while the list is being called: removals during
// a call are unlinked once the outermost call returns.
#pragma once

#include "Foundation/Service.h"
#include "Containers/FunctionBase.h"
#include "Containers/Method1.h"
#include "Foundation/String.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

class CallbacksBase {
public:
    CallbacksBase() = default;
    CallbacksBase(const CallbacksBase&) = delete;
    CallbacksBase& operator=(const CallbacksBase&) = delete;
    ~CallbacksBase() { Clear(); }

    // Appends a record; the list deletes it unless it is marked not owned.
    void AddCallbackBase(FunctionBase* fn, bool owned = true);
    // Removes every record whose target is obj.
    void RemoveCallbacks(const void* obj);
    // Removes all records, deleting the owned ones.
    void Clear();
    int GetNumCallbacks() const;
    bool IsEmpty() const { return GetNumCallbacks() == 0; }

    // What the callback lists need of the layers above, filled in by
    // ConnectServices (and by tests).
    struct Services {
        // Turns a script function's name into a record (Callbacks<T>::AddCallback(String)).
        Service<FunctionBase*(const String& name)> mMakeScriptFunction;
    };
    // A record calling the script function of that name; null until scripts are connected.
    static FunctionBase* MakeScriptFunction(const String& name);

protected:
    struct Record {
        FunctionBase* mpFunction;
        Record*       mpNext;
        bool          mbOwned;
        bool          mbRemoved;
    };

    // Calls every live record in order, taking the next record before each call.
    void CallAll(void* arg, MetaClassDescription* type);
    template <class Pred>
    void RemoveFirst(Pred matches) {
        for (Record* r = mpHead; r; r = r->mpNext)
            if (!r->mbRemoved && matches(r->mpFunction)) { Remove(r); return; }
    }
    void Remove(Record* r);

private:
    void Purge();

    Record* mpHead = nullptr;
    Record* mpTail = nullptr;
    int     mCallDepth = 0;
    bool    mbHasRemoved = false;
};

template <class T>
class Callbacks : public CallbacksBase {
public:
    // Appends a record calling obj->method(value); duplicates are not looked for.
    template <class U, class M>
    void AddCallback(U* obj, M method) { AddCallbackBase(new Method1<U, T, Ptr<U>>(obj, method)); }
    // Appends the script function of that name (Callbacks<int> in practice).
    void AddCallback(const String& scriptFunction);
    // Removes and deletes the first record for (obj, method).
    template <class U, class M>
    void RemoveCallback(U* obj, M method) {
        RemoveFirst([&](FunctionBase* fn) {
            auto* m = dynamic_cast<Method1<U, T, Ptr<U>>*>(fn);
            return m && m->Matches(obj, method);
        });
    }

    void operator()(T* value) { if (value) CallAll(value, MetaClassDescription_Typed<T>::GetMetaClassDescription()); }
    void operator()(const T& value) { (*this)(const_cast<T*>(&value)); }
};

template <class T>
void Callbacks<T>::AddCallback(const String& scriptFunction) {
    if (FunctionBase* fn = MakeScriptFunction(scriptFunction))
        AddCallbackBase(fn);
}
