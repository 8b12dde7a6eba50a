// Navigation cameras as the frame sees them. Until movement is built there
// are none.
#pragma once

class NavCam { public: static void UpdateNavCams(); };
