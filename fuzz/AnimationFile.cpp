// Reads arbitrary bytes as an ".anm" file: any input must load or be refused
// cleanly, and whatever loads must evaluate without reading outside its data.
#include <cstddef>
#include <cstdint>

#include "Animation/Animation.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Transform.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sReady = (ConsoleBase::Get().SetEchoToStdErr(false), Animation_RegisterTypes(),
                          AnimationValueTypes::RegisterAll(), true);
    (void)sReady;
    FileMemory file;
    file.SetFilename("fuzz.anm");
    file.Write(reinterpret_cast<const char*>(data), (int)size);
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
    Animation a;
    if (PerformMetaSerialize(&s, &a)) {
        // Room for the largest value type, Transform's two weights included.
        alignas(16) unsigned char out[256] = {};
        float contribution[2];
        for (int i = 0; i < a.GetNumValues(); ++i) {
            MetaClassDescription* type = a.GetValue(i)->GetValueClassDescription();
            if (!type || type->mClassSize > sizeof out) continue;
            for (float t : {-1.0f, 0.0f, 0.5f, 3.0f}) {
                type->Construct(out);
                a.GetValue(i)->ComputeValue(out, contribution, t, 1.0f);
                type->Destroy(out);
            }
        }
    }
    s.Close();
    return 0;
}
