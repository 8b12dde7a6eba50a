// Which texture of an agent's mesh a movie player draws into.
#pragma once

#include "Foundation/String.h"

class Agent;
class MoviePlayer;

// Unlinks the player from every texture of the agent's mesh, then links it to
// the named texture (none for an empty name).
void LinkMovieTexture(Agent* agent, MoviePlayer* player, const String& texture);
// Whether a texture of the agent's mesh is drawn by the player.
bool IsMovieLinkedToTexture(Agent* agent, const MoviePlayer* player);
