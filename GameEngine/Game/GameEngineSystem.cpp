// Hardware exits, the reset word and the network error state.
#include "Game/GameEngineSystem.h"

#include <cassert>

#include "Game/Platform.h"

GameEngine::HardwareExitReset      GameEngine::msExitReset;
GameEngine::HardwareExitPower      GameEngine::msExitPower;
GameEngine::HardwareExitChannel    GameEngine::msExitChannel;
GameEngine::HardwareExitDataScreen GameEngine::msExitDataScreen;
GameEngine::HardwareExitManual     GameEngine::msExitManual;

bool   GameEngine::mbScriptRequestingReset = false;
int    GameEngine::msLastNetworkErrorCode = 0;
String GameEngine::msLastNetworkErrorText;

// Bits 0-3 the selected sub-project (1-based), 4-6 the reset code, 8-15 user bits.
static unsigned sResetCode = GameEngine::eResetCode_Start;
static const unsigned kResetCodeBits = 0x70;
static const unsigned kSubProjectBits = 0xF;
static const int kUserBitShift = 8;
static const int kNumUserBits = 8;

bool GameEngine::HardwareExit::ProcessRequests(bool force) {
    if (mbProcessing || !mbExitRequested || (!force && !GetAllowExit())) return false;
    mbProcessing = true;
    if (IsPrepped() || Prep()) {
        mbProcessing = false;
        DoExit();
    }
    return true;
}

void GameEngine::HardwareExitReset::DoExit() {
    mbExitRequested = false;
    if (Platform::smInstance) Platform::smInstance->Reset();
}

bool GameEngine::ProcessExitRequests(bool force) {
    return msExitReset.ProcessRequests(force) || msExitPower.ProcessRequests(force);
}

void GameEngine::SetResetCode(ResetCode code, bool clearFirst) {
    if (clearFirst) sResetCode &= ~kResetCodeBits;
    sResetCode |= unsigned(code);
}

unsigned GameEngine::GetResetCode() { return sResetCode; }

void GameEngine::SetResetUserBit(int bit, bool value) {
    if (bit < 0 || bit >= kNumUserBits) return;
    const unsigned mask = 1u << (kUserBitShift + bit);
    sResetCode = value ? (sResetCode | mask) : (sResetCode & ~mask);
}

bool GameEngine::GetResetUserBit(int bit) {
    return bit >= 0 && bit < kNumUserBits && (sResetCode & (1u << (kUserBitShift + bit))) != 0;
}

void GameEngine::SetResetSubProject(unsigned index) {
    assert(index <= kSubProjectBits);
    sResetCode = (sResetCode & ~kSubProjectBits) | index;
}

void GameEngine::SetScriptRequestingReset(bool requesting) { mbScriptRequestingReset = requesting; }

void GameEngine::ClearLastNetworkError() {
    msLastNetworkErrorCode = 0;
    msLastNetworkErrorText.clear();
}
