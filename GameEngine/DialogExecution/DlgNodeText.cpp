// Text nodes' lines for text objects.
#include "DialogExecution/DlgNodeText.h"

#include "DialogExecution/DlgContext.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgUtils.h"

bool DlgNodeTextOf(const HandleBase& file, const String& name, String& out) {
    DlgManager* manager = DlgManager::GetManager();
    HandleLock<Dlg> dlg(file);
    if (!manager || !dlg.GetObject()) return false;
    Ptr<DlgContext> context = new DlgContext(dlg, DlgContext::eModeTextRender);
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = DlgNodeCriteria::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    criteria.AddClassID(DlgConstants::eDlgNodeText);
    const NodeAndDlg found = manager->EvaluateDlg(context, Handle<Dlg>(), criteria, Symbol(name), true);
    const auto* text = dynamic_cast<const DlgNodeText*>(found.mpNode);
    if (!text) return false;
    out = text->mLangResProxy.GetText(true, false);
    DlgUtils::RemoveAllComments(out);
    return true;
}
