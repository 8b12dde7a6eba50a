// The dialog services record, and the marked-text helpers lines use.
#include "Localization/LocalizationServices.h"

#include <cstring>

#include "ObjectModel/MetaClassDescription_Typed.h"


const char* const DialogInstanceID::msObjectDataName = "dialog_instance";

String MetaTypeName<DialogInstanceID>::Get() { return "DialogInstance::InstanceID"; }

void DialogInstanceID::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DialogInstanceID, mID);
}

void LanguageRetrieveMarkedText(const String& text, const char* begin, const char* end, std::vector<String>& out) {
    const size_t beginLen = std::strlen(begin), endLen = std::strlen(end);
    size_t pos = 0;
    while ((pos = text.find(begin, pos)) != String::npos) {
        const size_t start = pos + beginLen;
        const size_t stop = text.find(end, start);
        if (stop == String::npos) break;
        out.push_back(String(text.substr(start, stop - start)));
        pos = stop + endLen;
    }
}

String LanguageStripComments(const String& text) {
    String out = text;
    out.RemoveDelimited("[", "]", true);
    out.RemoveSurroundingWhitespace();
    return out;
}
