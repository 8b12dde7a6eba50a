// Placeholder bodies until the subsystem is built.
#include "Scene/MoviePlayer.h"

void MoviePlayer::UpdateMoviePlayers() {}
void MoviePlayer::PauseAll(bool) {}
