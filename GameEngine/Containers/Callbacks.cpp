// The record list behind Callbacks<T>.
#include "Containers/Callbacks.h"
#include "ObjectModel/ObjectModelServices.h"

#include <cassert>

FunctionBase* CallbacksBase::MakeScriptFunction(const String& name) {
    return GetObjectModelServices().mCallbacks.mMakeScriptFunction(name);
}

void CallbacksBase::AddCallbackBase(FunctionBase* fn, bool owned) {
    if (!fn) return;
    Record* r = new Record{fn, nullptr, owned, false};
    if (mpTail) mpTail->mpNext = r;
    else mpHead = r;
    mpTail = r;
}

void CallbacksBase::RemoveCallbacks(const void* obj) {
    for (Record* r = mpHead; r;) {
        Record* next = r->mpNext;
        if (!r->mbRemoved && r->mpFunction->GetMethodObj() == obj) Remove(r);
        r = next;
    }
}

void CallbacksBase::Clear() {
    for (Record* r = mpHead; r;) {
        Record* next = r->mpNext;
        if (mCallDepth > 0) {
            if (!r->mbRemoved) Remove(r);
        } else {
            if (r->mbOwned) delete r->mpFunction;
            delete r;
        }
        r = next;
    }
    if (mCallDepth == 0) mpHead = mpTail = nullptr;
}

int CallbacksBase::GetNumCallbacks() const {
    int n = 0;
    for (const Record* r = mpHead; r; r = r->mpNext)
        if (!r->mbRemoved) ++n;
    return n;
}

void CallbacksBase::CallAll(void* arg, MetaClassDescription* type) {
    ++mCallDepth;
    for (Record* r = mpHead; r;) {
        Record* next = r->mpNext;
        if (!r->mbRemoved) r->mpFunction->Call(arg, type);
        r = next;
    }
    if (--mCallDepth == 0 && mbHasRemoved) Purge();
}

// While a call runs the record stays linked, so the walk can go on past it.
void CallbacksBase::Remove(Record* r) {
    assert(!r->mbRemoved);
    r->mbRemoved = true;
    mbHasRemoved = true;
    if (mCallDepth == 0) Purge();
}

void CallbacksBase::Purge() {
    Record* prev = nullptr;
    for (Record* r = mpHead; r;) {
        Record* next = r->mpNext;
        if (r->mbRemoved) {
            if (prev) prev->mpNext = next;
            else mpHead = next;
            if (mpTail == r) mpTail = prev;
            if (r->mbOwned) delete r->mpFunction;
            delete r;
        } else {
            prev = r;
        }
        r = next;
    }
    mbHasRemoved = false;
}
