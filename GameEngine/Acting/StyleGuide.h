// Style guides as shutdown sees them. Until acting is built there are none.
#pragma once

class StyleGuide { public: static void Shutdown(); };
