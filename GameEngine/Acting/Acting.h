// Acting as shutdown sees it. Until acting is built there is nothing to stop.
#pragma once

class Acting { public: static void Shutdown(); };
