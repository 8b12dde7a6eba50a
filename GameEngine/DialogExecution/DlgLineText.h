// The text, speaker and flags of a dialog line, resolved through the
// language databases in the game language.
#pragma once

#include "DialogGraph/DlgLangResProxy.h"
#include "Localization/LanguageResProxy.h"

inline String DlgLineText(const DlgLangResProxy& p) { return LanguageResProxy(p.mID).GetText(true, false); }
inline String DlgLinePrefix(const DlgLangResProxy& p) { return LanguageResProxy(p.mID).GetPrefix(true, false); }
inline unsigned DlgLineFlags(const DlgLangResProxy& p) { return LanguageResProxy(p.mID).GetFlags(true, false).mFlags; }
