// Movers as the frame sees them. Until movement is built there are none.
#pragma once

class Mover { public: static void UpdateMovers(float frameTime); };
