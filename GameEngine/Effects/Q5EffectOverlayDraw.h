// Runs one overlay draw (text records, billboards, full-screen quads): loads
// its effect, fills the matrices, textures and material interfaces, and draws
// the instance in every pass of the effect (or the one asked for).
#pragma once

struct Q5OverlayDraw;
struct Q5RenderInst;

// False when the effect cannot be had; nothing is drawn then.
bool Q5EffectOverlayDraw(const Q5OverlayDraw& draw);

// The same draw as a record of the frame's render arena (the instance, its
// interfaces, streams and draw call), with its effect and render object, for a
// render pass that runs it with the others (the text records of pass 5).
// Null when the effect cannot be had or the arena is full.
Q5RenderInst* Q5EffectOverlayRenderInst(const Q5OverlayDraw& draw);
