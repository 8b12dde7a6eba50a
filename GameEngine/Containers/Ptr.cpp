// Out-of-line parts of the pointer family.
#include "Containers/Ptr.h"

void WeakPointerSlot::Release(WeakPointerSlot* slot) {
    if (--slot->mWeakRefs == 0) delete slot;
}
