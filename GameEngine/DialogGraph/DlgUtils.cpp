// The dialog system switch and small utilities.
#include "DialogGraph/DlgUtils.h"

#include <algorithm>
#include <cctype>

#include "DialogGraph/DlgConstants.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "DialogGraph/DlgGraphServices.h"
#include "ObjectModel/PropertySet.h"

const char* const DlgUtils::kDlgSystemInfoPropName = "dialog_system_info.prop";
const char* const DlgUtils::kDlgSystemInfoVersionKey = "Dialog System Version";

static int sDialogSystemVersion = -1;
static bool sbScriptNodeBlockingDefault = false;

void DlgUtils::ResetDialog20Enabled() { sDialogSystemVersion = -1; }

bool DlgUtils::Dialog20Enabled() {
    if (sDialogSystemVersion < 0) {
        sDialogSystemVersion = 1;
        FileSysBase* fs = FileSysBase::pgFileSys;
        if (fs && fs->ExistResource(kDlgSystemInfoPropName)) {
            Handle<PropertySet> info(kDlgSystemInfoPropName);
            int version = 0;
            if (PropertySet* set = info.GetObject())
                if (set->GetKeyValue(Symbol(kDlgSystemInfoVersionKey), version, PropertySet::eSearchParents))
                    sDialogSystemVersion = version;
        }
    }
    return sDialogSystemVersion == 2;
}

void DlgUtils::Dialog20SetEnabled(const bool& enable) {
    if (sDialogSystemVersion == 2) {
        if (!enable) ConsoleMessage(1, "Dlg System") << "Can't disable Dialog 2.0 once enabled\n";
        return;
    }
    if (!enable) return;
    ConsoleMessage(1, "Dlg System") << "Dialog 2.0 Enabled\n";
    sDialogSystemVersion = 2;
    GameEngine::ImportSystemPrefs();
    // Turned on at run time, the system needs its manager now, and the
    // classic system stands down as engine shutdown would have done it.
    DlgGraphServices& above = GetDlgGraphServices();
    above.StopClassicDialogs();
    above.InitializeDlgManager();
}

bool DlgUtils::GetScriptNodeBlockingDefault() { return sbScriptNodeBlockingDefault; }

void DlgUtils::SetScriptNodeBlockingDefault(bool blocking) { sbScriptNodeBlockingDefault = blocking; }

int DlgUtils::NodeClassIDByName(const String& name, bool exact) {
    static const struct {
        const char* mpName;
        int mID;
    } kNames[] = {{"choices", 1}, {"conditional", 2}, {"chore", 3},     {"exchange", 4}, {"exit", 5},
                  {"idle", 6},    {"jump", 7},        {"logic", 8},     {"script", 9},   {"sequence", 10},
                  {"start", 11},  {"text", 12},       {"wait", 13}};
    for (const auto& n : kNames) {
        const String candidate(n.mpName);
        const bool match = exact ? name == candidate
                                 : name.size() == candidate.size() &&
                                       std::equal(name.begin(), name.end(), candidate.begin(), [](char a, char b) {
                                           return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
                                       });
        if (match) return n.mID;
    }
    return 17;
}

void DlgUtils::RemoveAllComments(String& text) {
    text.RemoveDelimited("[", "]", true);
    text.RemoveDelimited(DlgConstants::strActingCommandBeg, DlgConstants::strActingCommandEnd, true);
    text.RemoveSurroundingWhitespace();
}

void DlgUtils::RetrieveMarkedText(const String& text, DCArray<String>& out, const char* begin, const char* end,
                                  DCArray<Range>* ranges) {
    DCArray<Range> local;
    DCArray<Range>& r = ranges ? *ranges : local;
    r.Clear();
    ForEachMarkedRange(text.c_str(), begin, end, [&](const Range& range) { r.Push_Back(range); });
    out.Clear();
    for (const Range& range : r) out.Push_Back(MarkedRangeText(text, range, begin, end));
}
