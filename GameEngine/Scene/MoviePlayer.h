// The movie-player agent module as the frame and suspension see it. Until
// movies are built none plays.
#pragma once

class MoviePlayer { public: static void UpdateMoviePlayers(); static void PauseAll(bool pause); };
