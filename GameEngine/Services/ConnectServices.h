// Fills in the service record of every layer from the layers above it. Defined
// above all subsystems (Services/ConnectServices.cpp), in every program that
// links GameEngine; GameEngine::Initialize calls it first.
#pragma once

void ConnectServices();
// Of that, the render device's view group alone: the shell's functions, for
// programs that bring up a view and the device without the rest of the engine.
void ConnectViewServices();
