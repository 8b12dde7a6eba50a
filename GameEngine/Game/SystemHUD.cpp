// The one system HUD.
#include "Game/SystemHUD.h"

SystemHUD SystemHUD::msHUD;
