// Shared parts of the container families' meta operations.
#include "Containers/ContainerMeta.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"

namespace ContainerMeta {

// Elements of never-serialized types take no bytes, so nothing in the stream
// bounds their count: this does, per container, and the stream's count of
// items read without data does over all of them.
static constexpr int kMaxUnserializedElements = 1 << 16;

String IndexName(int index) { return String(index); }

bool IsReading(const MetaStream* stream) { return stream->IsRead(); }

bool CheckCount(MetaStream* stream, int count, int minBytes, const MetaClassDescription* containerDesc) {
    return stream->CheckCount(count, minBytes, containerDesc->mpTypeInfoName);
}

bool SerializeCount(MetaStream* stream, int& count, const MetaClassDescription* containerDesc,
                    const MetaClassDescription* elementDesc) {
    stream->serialize_int(count);
    if (stream->GetErrorBits() != 0) return false;
    if (!stream->IsRead()) return true;
    if (elementDesc && (elementDesc->mFlags & MetaFlag_NotSerialized)) {
        if (count >= 0 && count <= kMaxUnserializedElements) return stream->CountReadItems(count);
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        ConsoleMessage(0) << "SerializeCount: bad element count " << count << " for \""
                          << containerDesc->mpTypeInfoName << "\"\n";
        return false;
    }
    return CheckCount(stream, count, 1, containerDesc);
}

void AppendListText(String& out, const String& element) {
    if (!out.empty()) out += ", ";
    out += element;
}

static String Trimmed(const String& s, size_t begin, size_t end) {
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    return String(s.substr(begin, end - begin));
}

std::vector<String> SplitList(const String& text) {
    std::vector<String> parts;
    if (Trimmed(text, 0, text.size()).empty()) return parts;
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        const size_t end = comma == String::npos ? text.size() : comma;
        parts.push_back(Trimmed(text, begin, end));
        if (comma == String::npos) return parts;
        begin = comma + 1;
    }
}

}  // namespace ContainerMeta
