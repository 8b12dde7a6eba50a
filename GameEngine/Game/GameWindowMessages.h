// The window messages the shell sends the game window (GameEngine_Event) and
// the window modes answer: key and mouse input and the touch gestures.
#pragma once

enum WindowMessage : unsigned long {
    kMsgKeyDown = 1,
    kMsgKeyUp = 2,
    kMsgMouseDown = 3,
    kMsgMouseUp = 4,
    kMsgMouseMove = 5,
    kMsgMouseWheel = 6,
    kMsgDoubleTap = 7,
    kMsgTwoTouchesDown = 15,
    kMsgTwoTouchesUp = 16,
    kMsgThreeTouchesDown = 17,
    kMsgThreeTouchesUp = 18,
};
