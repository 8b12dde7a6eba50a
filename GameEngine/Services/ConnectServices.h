// Fills in the service record of every layer from the layers above it. Defined
// above all subsystems (Services/ConnectServices.cpp), in every program that
// links GameEngine; GameEngine::Initialize calls it first.
#pragma once

void ConnectServices();
