// Nodes that shape a dialog: Start, Exit, Notes, Text and Cancel Choices.
#pragma once

#include "DialogGraph/DlgNodeKind.h"
#include "Localization/LanguageResProxy.h"

class DlgNodeStart : public DlgNode {
    DLG_NODE_KIND(DlgNodeStart)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgNodeExit : public DlgNode {
    DLG_NODE_KIND(DlgNodeExit)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class DlgNodeNotes : public DlgNode {
    DLG_NODE_KIND(DlgNodeNotes)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String mNoteText;
};

class DlgNodeText : public DlgNode {
    DLG_NODE_KIND(DlgNodeText)
    bool CollectLanguage(std::vector<const LanguageResProxy*>& out) const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    LanguageResProxy mLangResProxy;
};

class DlgNodeCancelChoices : public DlgNode {
    DLG_NODE_KIND(DlgNodeCancelChoices)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int mCancelGroup = 1;
};
