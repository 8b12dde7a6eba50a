// Classic dialog lines for text objects.
#include "ClassicDialog/DialogLineText.h"

#include "ClassicDialog/DialogResource.h"
#include "ClassicDialog/DialogUtils.h"

bool DialogLineTextOf(const HandleBase& dialog, const String& name, String& out) {
    Handle<DialogResource> h(dialog);
    DialogResource* res = h ? h.GetObject() : nullptr;
    DialogText* text = res ? res->GetText(name) : nullptr;
    if (!text) return false;
    out = text->GetLangResProxy()->GetText(true);
    DialogUtils::RemoveAllComments(out);
    return true;
}
