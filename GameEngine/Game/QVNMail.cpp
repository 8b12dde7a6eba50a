// The platform's mail object.
#include "Game/QVNMail.h"

QVNMailWin32 QVNMailWin32::msMailObj;

QVNMail* QVNMail::GetMailObj() { return &QVNMailWin32::msMailObj; }
