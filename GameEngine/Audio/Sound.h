// Playing sounds as suspension sees them. Until audio is built none plays.
#pragma once

class Sound { public: static void PauseAll(bool pause); };
