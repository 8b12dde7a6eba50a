// The device's list of fonts. Nothing in the engine adds to it; the device
// empties it when it starts and when it shuts down.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Foundation/String.h"

class D3DFont : public ListNode<D3DFont, 0> {
public:
    D3DFont() = default;
    ~D3DFont();
    D3DFont(const D3DFont&) = delete;
    D3DFont& operator=(const D3DFont&) = delete;

    // Removes and deletes every font of the list.
    static void Shutdown();

    static LinkedListBase<D3DFont, 0> msD3DFontList;

    String mName;
};
