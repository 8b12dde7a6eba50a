// Subtitles as the preferences see them. Until text is built the switch is
// ignored.
#pragma once

class Subtitle { public: static void Enable(const bool& enable); };
