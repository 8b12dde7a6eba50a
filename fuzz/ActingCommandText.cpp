// Acting commands from arbitrary text: any bytes parse to a command or to no
// valid one, without a crash or a hang, and the line-length reader of
// localized lines takes whole texts with their "{...}" commands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Acting/ActingCommand.h"
#include "Acting/StyleGuide.h"
#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        Acting_RegisterTypes();
        new ObjCacheMgr();
        return true;
    }();
    (void)sReady;
    const String text(reinterpret_cast<const char*>(data), size);
    ActingCommand command(text, size & 1 ? "HERO" : "");
    float length = 0.0f;
    command.GetParameterByName<float>(ActingCommand::msKeyLineLength, length);
    ActingCommand::SilentLineLength(text, String());
    return 0;
}
