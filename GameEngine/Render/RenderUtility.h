// Render helpers the frame calls. Until the renderer is built no splash
// screen is shown.
#pragma once

class RenderUtility { public: static void DisplaySlashScreens(); };
