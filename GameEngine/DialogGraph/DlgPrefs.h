// The dialog preferences' receivers. Until node-based dialogs are built the
// values are ignored.
#pragma once

class String;
class PropertySet;
template <class T> class Handle;

class DlgPrefs { public: static void SetDebuggingMode(const bool& on); };
class Dlg      { public: static void SetGameLanguage(const String& language); };
class DlgNodeChoices { public: static void OnProjectPresentationPropsChanged(Handle<PropertySet> props); };
