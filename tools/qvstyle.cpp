// qvstyle: writes the demo's style guide ("*.style") in the engine's own format.
//   qvstyle OUT.style GESTURE.anm
// The guide has a class "talking" (the default) whose default mood plays the
// gesture as its idle, with a palette of that gesture, and a class "calm"
// without an idle.
#include <cstdio>

#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Containers/StdGlobals.h"
#include "FileSystem/FileiPhone.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvstyle OUT.style GESTURE.anm\n");
        return 2;
    }
    StdGlobals::Initialize();
    MetaStream::Initialize();
    Animation_RegisterTypes();
    Acting_RegisterTypes();
    ObjCacheMgr names;   // the gesture is named, not loaded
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
    FileiPhone::UseForMetaStreams();
    MetaStream out;
    const bool ok = out.Open(argv[1], MetaStream::eMetaStream_Write) && PerformMetaSerialize(&out, &guide);
    if (!out.Close() || !ok) {
        std::fprintf(stderr, "qvstyle: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}
