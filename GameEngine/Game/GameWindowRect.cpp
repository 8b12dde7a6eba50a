// The registered rectangle record.
#include "Game/GameWindowRect.h"

void Rect::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_NoBlock;
    META_MEMBER(pDesc, Rect, left);
    META_MEMBER(pDesc, Rect, right);
    META_MEMBER(pDesc, Rect, top);
    META_MEMBER(pDesc, Rect, bottom);
}
