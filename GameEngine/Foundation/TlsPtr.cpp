// Per-thread pointer slots over pthread keys.
#include "Foundation/TlsPtr.h"

#include <cassert>

TlsPtrBase::TlsPtrBase() {
    const int rc = pthread_key_create(&mKey, &ThreadExit);
    assert(rc == 0);
    (void)rc;
}

TlsPtrBase::~TlsPtrBase() { pthread_key_delete(mKey); }

void* TlsPtrBase::GetRaw() {
    Slot* slot = static_cast<Slot*>(pthread_getspecific(mKey));
    if (!slot) {
        slot = new Slot{this, _New()};
        pthread_setspecific(mKey, slot);
    }
    return slot->record;
}

void TlsPtrBase::ReleaseCurrent() {
    Slot* slot = static_cast<Slot*>(pthread_getspecific(mKey));
    if (!slot) return;
    pthread_setspecific(mKey, nullptr);
    _Delete(slot->record);
    delete slot;
}

void TlsPtrBase::ThreadExit(void* p) {
    Slot* slot = static_cast<Slot*>(p);
    slot->owner->_Delete(slot->record);
    delete slot;
}
