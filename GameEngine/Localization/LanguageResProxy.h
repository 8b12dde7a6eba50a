// Language-resource proxies as start-up and shutdown see them. Until
// localization is built there is nothing to set up.
#pragma once

class LanguageResProxy { public: static void Initialize(); static void Shutdown(); };
