// The text, speaker and flags of a dialog line, resolved through the
// language databases in the game language.
#pragma once

#include "Localization/LanguageResProxy.h"

inline String DlgLineText(const LanguageResProxy& p) { return p.GetText(true, false); }
inline String DlgLinePrefix(const LanguageResProxy& p) { return p.GetPrefix(true, false); }
inline unsigned DlgLineFlags(const LanguageResProxy& p) { return p.GetFlags(true, false).mFlags; }
