// The default render and sampler state blocks. Until the render states are
// built, making them does nothing.
#pragma once

class Q5RenderStateBlock  { public: static void Initialize(); };
class Q5SamplerStateBlock { public: static void Initialize(); };
