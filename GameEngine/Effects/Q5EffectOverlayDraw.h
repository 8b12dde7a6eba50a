// Runs one overlay draw (text records, billboards, full-screen quads): loads
// its effect, fills the matrices, textures and material interfaces, and draws
// the instance in every pass of the effect (or the one asked for).
#pragma once

struct Q5OverlayDraw;

// False when the effect cannot be had; nothing is drawn then.
bool Q5EffectOverlayDraw(const Q5OverlayDraw& draw);
