// The device font list.
#include "Render/D3DFont.h"

LinkedListBase<D3DFont, 0> D3DFont::msD3DFontList;

D3DFont::~D3DFont() {
    if (msD3DFontList.IsElement(this)) msD3DFontList.remove(this);
}

void D3DFont::Shutdown() {
    while (D3DFont* f = msD3DFontList.pop_front()) delete f;
}
