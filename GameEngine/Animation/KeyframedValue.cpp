// The type-independent half of the keyframed reader.
#include "Animation/KeyframedValue.h"

#include "FileSystem/FileInterface.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"

namespace KeyframedValueReader {

bool UseFastPath(MetaStream* stream, MetaClassDescription* desc) {
    if (!stream->IsRead()) return false;
    const SerializedVersionInfo* stored = stream->GetStreamVersion(desc);
    const SerializedVersionInfo* ours = SerializedVersionInfo::RetrieveCompiledVersionInfo(desc);
    return stored && ours && stored->mVersionCrc == ours->mVersionCrc;
}

bool ReadValue(MetaStream* stream, void* value, MetaClassDescription* valueDesc) {
    return PerformMetaSerialize(stream, value, valueDesc) && stream->GetErrorBits() == 0;
}

bool HasBlocking(MetaStream* stream) {
    Ptr<StreamInterface> file = stream->GetFile();
    return file ? file->HasBlocking() : stream->HasBlocking();
}

}  // namespace KeyframedValueReader
