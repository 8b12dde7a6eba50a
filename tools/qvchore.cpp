// qvchore: writes chores ("*.chore") from a text description.
//   qvchore IN.txt OUT_DIR [--voices DIR]
// One statement a line ('#' starts a comment, "quotes" hold blanks):
//   chore FILE.chore [LENGTH]      a chore; without a length, the end of its last block
//     agent NAME                   a role, played by the agent of that name
//       attach AGENT [NODE]        the role's agent rides another while the chore plays
//       nomover                    the role's agent is not moved by its animations
//     resource NAME                a resource of the last role (its kind from the
//                                  extension: .anm, .langres, .chore, .wav, ...)
//       length SECONDS             its own length (default: the chore's)
//       block START END [loop] [scale S]   a stretch of the chore it plays in
//       voice NAME...              a stretch as long as the longest of the voices
//                                  DIR/NAME.wav (PCM WAV files), from the end of
//                                  the chore's voice stretch before (or 0): a
//                                  line's block that cuts none of its languages
//       priority N                 its priority against other animations (default 1)
//       contribution T V [T V...]  keys of its weight over the chore's time (0..1)
//       time T V [T V...]          keys of its own time over the chore's, as a fraction
//       disabled                   kept in the chore but not played
//       nopose                     its values do not make a pose
//       music                      plays as music
//       group NAME                 its resource group
//       key NAME TYPE [VALUE...]   a key of its properties
// Every fault is reported with its line and nothing is written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Chore.h"
#include "Animation/KeyframedValue.h"
#include "ContentText.h"
#include "Containers/MetaInitialize.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] = "usage: qvchore IN.txt OUT_DIR [--voices DIR]\n";

std::string sSource;

// The seconds a PCM WAV file plays: its data chunk over the format's byte
// rate; false for a file that is no such WAV.
bool WavSeconds(const std::string& path, float& seconds) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    auto u32 = [](const unsigned char* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    unsigned char head[12], ch[8], fmt[16];
    uint32_t byteRate = 0;
    bool ok = std::fread(head, 1, 12, f) == 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4);
    while (ok) {
        if (std::fread(ch, 1, 8, f) != 8) {
            ok = false;
        } else if (const uint32_t size = u32(ch + 4); !std::memcmp(ch, "data", 4)) {
            ok = byteRate > 0;
            if (ok) seconds = float(double(size) / byteRate);
            break;
        } else if (!std::memcmp(ch, "fmt ", 4)) {
            ok = size >= 16 && std::fread(fmt, 1, 16, f) == 16 && (byteRate = u32(fmt + 8)) > 0 &&
                 !std::fseek(f, long(size - 16 + (size & 1)), SEEK_CUR);
        } else {
            ok = !std::fseek(f, long(size) + long(size & 1), SEEK_CUR);
        }
    }
    std::fclose(f);
    return ok;
}

int Bad(int line, const std::string& what) {
    std::fprintf(stderr, "qvchore: %s:%d: %s\n", sSource.c_str(), line, what.c_str());
    return 1;
}

struct Made {
    std::string file;
    std::unique_ptr<Chore> chore;
    bool lengthGiven = false;
    float voicedEnd = 0;   // where the next voice stretch begins
    std::vector<ChoreResource*> lengthless;   // resources whose length is the chore's
};

// Time/value pairs as a keyframed float of the control animation.
bool ControlCurve(ChoreResource& r, const char* name, const ContentText::Line& line) {
    const size_t count = line.words.size() - 1;
    if (count < 2 || count % 2) return false;
    auto* v = new KeyframedValue<float>();
    v->mName = Symbol(name);
    float last = -1e30f;
    for (size_t i = 1; i < line.words.size(); i += 2) {
        float t, x;
        if (!ContentText::Number(line.words[i], t) || !ContentText::Number(line.words[i + 1], x) || t < last) {
            delete v;
            return false;
        }
        last = t;
        auto& k = v->mSamples.Push_Back();
        k.mTime = t;
        k.mValue = x;
        k.mTangentMode = eTangentKnot;   // straight between keys
    }
    v->ComputeRecipTimes();
    r.GetControlAnimation().AddAnimatedValue(v);
    return true;
}

template <class T>
bool Write(const std::string& path, T& obj) {
    return ToolWriteMeta("qvchore", path, obj);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvchore", kUsage, {"--voices"}); rc >= 0) return rc;
    std::string voices;
    if (argc == 5 && !std::strcmp(argv[3], "--voices")) voices = argv[4];
    else if (argc != 3) return ToolUsage("qvchore", kUsage);
    sSource = argv[1];
    std::string text, error;
    if (!ContentText::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "qvchore: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<ContentText::Line> lines;
    if (!ContentText::Split(text, lines, error)) {
        std::fprintf(stderr, "qvchore: %s:%s\n", argv[1], error.substr(5).c_str());
        return 1;
    }
    ConnectServices();
    Meta::Initialize();
    Meta::Initialize2();
    MetaStream::Initialize();
    ObjCacheMgr names;   // resources are named here, not loaded

    std::vector<Made> chores;
    ChoreAgent* role = nullptr;
    ChoreResource* res = nullptr;
    for (const ContentText::Line& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& op = w[0];
        const int n = line.number;
        if (op == "chore") {
            float length = 0;
            if (w.size() < 2 || w.size() > 3 || w[1].size() < 7 || w[1].compare(w[1].size() - 6, 6, ".chore") != 0 ||
                (w.size() == 3 && (!ContentText::Number(w[2], length) || !(length > 0))))
                return Bad(n, "chore FILE.chore [LENGTH] expected");
            for (const Made& m : chores)
                if (m.file == w[1]) return Bad(n, "the chore " + w[1] + " is described twice");
            chores.push_back({w[1], std::make_unique<Chore>(), w.size() == 3, 0, {}});
            chores.back().chore->mName = String(w[1].c_str());
            chores.back().chore->mLength = length;
            role = nullptr;
            res = nullptr;
            continue;
        }
        if (chores.empty()) return Bad(n, "\"" + op + "\" before any chore statement");
        Made& made = chores.back();
        Chore& chore = *made.chore;
        if (op == "agent") {
            if (w.size() != 2) return Bad(n, "agent NAME expected");
            role = chore.AddAgent(String(w[1].c_str()));
            res = nullptr;
        } else if (op == "resource") {
            if (w.size() != 2) return Bad(n, "resource NAME expected");
            if (!role) return Bad(n, "a resource before any agent of the chore");
            role->mResources.Push_Back(chore.mNumResources);
            res = chore.AddResource(String(w[1].c_str()));
            made.lengthless.push_back(res);
        } else if (!res && role && (op == "attach" || op == "nomover")) {
            if (op == "nomover") {
                if (w.size() != 1) return Bad(n, "nomover takes nothing");
                role->mFlags.mFlags |= ChoreAgent::eNoMover;
            } else {
                if (w.size() != 2 && w.size() != 3) return Bad(n, "attach AGENT [NODE] expected");
                role->mAttachment.mbDoAttach = true;
                role->mAttachment.mAttachTo = String(w[1].c_str());
                if (w.size() == 3) role->mAttachment.mAttachToNode = String(w[2].c_str());
            }
        } else if (!res) {
            return Bad(n, "\"" + op + "\" is not a statement of a " + (role ? "role" : "chore"));
        } else if (op == "length") {
            float s;
            if (w.size() != 2 || !ContentText::Number(w[1], s) || !(s > 0)) return Bad(n, "length SECONDS expected");
            res->mResLength = s;
            made.lengthless.erase(std::find(made.lengthless.begin(), made.lengthless.end(), res));
        } else if (op == "block") {
            float start, end, scale = 1.0f;
            bool loop = false;
            if (w.size() < 3 || !ContentText::Number(w[1], start) || !ContentText::Number(w[2], end) || start < 0 ||
                end < start)
                return Bad(n, "block START END [loop] [scale S] expected, START <= END");
            for (size_t i = 3; i < w.size(); ++i) {
                if (w[i] == "loop") loop = true;
                else if (w[i] == "scale" && i + 1 < w.size() && ContentText::Number(w[i + 1], scale) && scale > 0) ++i;
                else return Bad(n, "block START END [loop] [scale S] expected");
            }
            ChoreResource::Block& b = res->mBlocks.Push_Back();
            b.mStartTime = start;
            b.mEndTime = end;
            b.mbLoopingBlock = loop;
            b.mScale = scale;
        } else if (op == "voice") {
            if (w.size() < 2) return Bad(n, "voice NAME... expected");
            if (voices.empty()) return Bad(n, "a voice stretch needs --voices DIR");
            float longest = 0;
            for (size_t i = 1; i < w.size(); ++i) {
                float s = 0;
                const std::string wav = voices + "/" + w[i] + ".wav";
                if (!WavSeconds(wav, s)) return Bad(n, "cannot read the voice \"" + wav + "\" as a PCM WAV file");
                longest = std::max(longest, s);
            }
            if (!(longest > 0)) return Bad(n, "the voices are silent");
            ChoreResource::Block& b = res->mBlocks.Push_Back();
            b.mStartTime = made.voicedEnd;
            b.mEndTime = made.voicedEnd + longest;
            made.voicedEnd = b.mEndTime;
        } else if (op == "priority") {
            float p;
            if (w.size() != 2 || !ContentText::Number(w[1], p) || p != float(int(p))) return Bad(n, "priority N expected");
            res->mPriority = int(p);
        } else if (op == "contribution" || op == "time") {
            if (!ControlCurve(*res, op.c_str(), line)) return Bad(n, op + " T V [T V...] expected, times in order");
        } else if (op == "disabled" || op == "nopose" || op == "music") {
            if (w.size() != 1) return Bad(n, op + " takes nothing");
            if (op == "disabled") res->mbEnabled = false;
            else if (op == "nopose") res->mbNoPose = true;
            else res->mFlags.mFlags |= ChoreResource::eMusic;
        } else if (op == "group") {
            if (w.size() != 2) return Bad(n, "group NAME expected");
            res->mResourceGroup = String(w[1].c_str());
        } else if (op == "key") {
            if (w.size() < 3) return Bad(n, "key NAME TYPE [VALUE...] expected");
            if (!ContentText::SetKey(res->mResourceProperties, w[1], w[2],
                                     std::vector<std::string>(w.begin() + 3, w.end()), error))
                return Bad(n, "key " + w[1] + ": " + error);
        } else {
            return Bad(n, "\"" + op + "\" is not a statement of a resource");
        }
    }
    bool ok = true;
    for (Made& m : chores) {
        if (!m.lengthGiven) m.chore->SetLength(0.0f);
        for (ChoreResource* r : m.lengthless) r->mResLength = m.chore->mLength;
        ok &= Write(std::string(argv[2]) + "/" + m.file, *m.chore);
    }
    return ok ? 0 : 1;
}
