// qvstyle: writes a style guide ("*.style") from a text description, or an
// actor-to-agent map ("*.aam"), in the engine's own format.
//   qvstyle IN.txt OUT.style
//   qvstyle --actors OUT.aam ACTOR=AGENT...
// The guide's text, one statement a line ('#' starts a comment, "quotes"
// hold blanks):
//   class NAME [default]           a palette class (the default one)
//     alias NAME                   another name it answers to
//     idle FILE                    its default mood's idle (an animation or chore)
//     talking-idle FILE            ... and its idle while talking
//     idle-transition SECONDS      the blend into the idle
//     mood NAME                    a mood (palette group) of its own; idle,
//                                  talking-idle and idle-transition then apply to it
//     palette NAME                 a palette of actions
//       between MIN MAX            seconds between its actions
//       action FILE                one of its actions
// The map sends each actor's lines to its agent.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Acting/ActorAgentMapper.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Containers/StdGlobals.h"
#include "ContentText.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

static const char kUsage[] = "usage: qvstyle IN.txt OUT.style\n       qvstyle --actors OUT.aam ACTOR=AGENT...\n";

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

static int Bad(const char* source, int line, const std::string& what) {
    std::fprintf(stderr, "qvstyle: %s:%d: %s\n", source, line, what.c_str());
    return 1;
}

static int WriteGuide(const char* source, const char* path) {
    std::string text, error;
    if (!ContentText::ReadFile(source, text)) {
        std::fprintf(stderr, "qvstyle: cannot read \"%s\"\n", source);
        return 1;
    }
    std::vector<ContentText::Line> lines;
    if (!ContentText::Split(text, lines, error)) {
        std::fprintf(stderr, "qvstyle: %s:%s\n", source, error.substr(5).c_str());
        return 1;
    }
    StyleGuide guide;
    ActingPaletteClass* cls = nullptr;
    ActingPaletteGroup* mood = nullptr;
    ActingPalette* palette = nullptr;
    bool anyDefault = false;
    for (const ContentText::Line& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& op = w[0];
        const int n = line.number;
        if (op == "class") {
            const bool isDefault = w.size() == 3 && w[2] == "default";
            if (w.size() != 2 && !isDefault) return Bad(source, n, "class NAME [default] expected");
            if (isDefault && anyDefault) return Bad(source, n, "a second default class");
            anyDefault |= isDefault;
            cls = guide.AddPaletteClass(false);
            if (isDefault) guide.mDefPaletteClassID = cls->miUniqueID;
            cls->mName = String(w[1].c_str());
            mood = cls->GetDefaultActingPaletteGroup();
            palette = nullptr;
            continue;
        }
        if (!cls) return Bad(source, n, "\"" + op + "\" before any class");
        if (op == "alias") {
            if (w.size() != 2) return Bad(source, n, "alias NAME expected");
            cls->mAlternateNames.Push_Back(String(w[1].c_str()));
        } else if (op == "mood") {
            if (w.size() != 2) return Bad(source, n, "mood NAME expected");
            mood = cls->AddActingPaletteGroup(String(w[1].c_str()));
            palette = nullptr;
        } else if (op == "idle" || op == "talking-idle") {
            if (w.size() != 2) return Bad(source, n, op + " FILE expected");
            if (!mood) return Bad(source, n, "the class has no mood for its idle");
            AnimOrChore& idle = op == "idle" ? mood->mIdle : mood->mTalkingIdle;
            if (!idle.SetFileName(String(w[1].c_str())))
                return Bad(source, n, "\"" + w[1] + "\" is neither an animation nor a chore");
        } else if (op == "idle-transition") {
            float s;
            if (w.size() != 2 || !ContentText::Number(w[1], s) || s < 0) return Bad(source, n, "idle-transition SECONDS expected");
            if (!mood) return Bad(source, n, "the class has no mood for its idle");
            mood->mIdleTransitionTimeOverride = s;
        } else if (op == "palette") {
            if (w.size() != 2) return Bad(source, n, "palette NAME expected");
            palette = cls->AddPalette();
            palette->mName = String(w[1].c_str());
        } else if (op == "between" || op == "action") {
            if (!palette) return Bad(source, n, "\"" + op + "\" outside a palette");
            float range[2];
            if (op == "action") {
                if (w.size() != 2) return Bad(source, n, "action FILE expected");
                palette->AddResource(String(w[1].c_str()));
            } else if (!ContentText::Numbers(line, 1, 2, range) || range[0] < 0 || range[1] < range[0]) {
                return Bad(source, n, "between MIN MAX expected, MIN <= MAX");
            } else {
                palette->mTimeBetweenActions = TRange<float>(range[0], range[1]);
            }
        } else {
            return Bad(source, n, "unknown statement \"" + op + "\"");
        }
    }
    return Write(path, guide);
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
    ObjCacheMgr names;   // the animations are named, not loaded
    if (actors) return WriteActorMap(argc - 3, argv + 3, argv[2]);
    return WriteGuide(argv[1], argv[2]);
}
