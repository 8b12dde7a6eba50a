// qvstyle: writes the demo's style guide ("*.style") or actor-to-agent map
// ("*.aam") in the engine's own format.
//   qvstyle OUT.style GESTURE.anm
//   qvstyle --actors OUT.aam ACTOR=AGENT...
// The guide has a class "talking" (the default) whose default mood plays the
// gesture as its idle, with a palette of that gesture, and a class "calm"
// without an idle. The map sends each actor's lines to its agent.
#include <cstdio>
#include <cstring>

#include "Acting/ActorAgentMapper.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Containers/StdGlobals.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

static const char kUsage[] = "usage: qvstyle OUT.style GESTURE.anm\n       qvstyle --actors OUT.aam ACTOR=AGENT...\n";

template <class T>
static int Write(const char* path, T& object) {
    return ToolWriteMeta("qvstyle", path, object) ? 0 : 1;
}

static int WriteActorMap(int count, char** pairs, const char* path) {
    ActorAgentMapper map;
    for (int i = 0; i < count; ++i) {
        const char* eq = std::strchr(pairs[i], '=');
        if (!eq || eq == pairs[i] || !eq[1]) {
            std::fprintf(stderr, "qvstyle: \"%s\" is not ACTOR=AGENT\n", pairs[i]);
            return 2;
        }
        map.mActorAgentMap.SetKeyValue(Symbol(String(pairs[i], eq - pairs[i]).c_str()), String(eq + 1));
    }
    return Write(path, map);
}

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvstyle", kUsage, {"--actors"}); rc >= 0) return rc;
    const bool actors = argc >= 3 && std::strcmp(argv[1], "--actors") == 0;
    if (!actors && argc != 3) {
        return ToolUsage("qvstyle", kUsage);
    }
    StdGlobals::Initialize();
    MetaStream::Initialize();
    Animation_RegisterTypes();
    Acting_RegisterTypes();
    ObjCacheMgr names;   // the gesture is named, not loaded
    if (actors) return WriteActorMap(argc - 3, argv + 3, argv[2]);
    StyleGuide guide;
    ActingPaletteClass* talking = guide.AddPaletteClass(true);
    talking->mName = "talking";
    talking->mAlternateNames.Push_Back("speaking");
    ActingPaletteGroup* mood = talking->GetDefaultActingPaletteGroup();
    mood->mIdle.SetFileName(argv[2]);
    mood->mIdleTransitionTimeOverride = 0.3f;
    ActingPalette* gestures = talking->AddPalette();
    gestures->mName = "gestures";
    gestures->mTimeBetweenActions = TRange<float>(1.0f, 3.0f);
    gestures->AddResource(argv[2]);
    guide.AddPaletteClass(false)->mName = "calm";
    return Write(argv[1], guide);
}
