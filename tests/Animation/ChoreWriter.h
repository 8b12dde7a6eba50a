// Test-only writer of ".chore" files from the file layout: the chore's
// members, then each resource (members, control animation, optional embedded
// object), then each role. Leaf values go through the meta-stream writer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AnmWriter.h"
#include "Animation/Chore.h"
#include "Containers/DependencyLoader.h"
#include "Containers/Map.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace chore {

struct Block { float start, end; bool looping; float scale; };

struct Resource {
    int version = 1;
    std::string resName;
    float resLength = 2.0f;
    int priority = 1;
    uint32_t flags = 0;
    std::string group;
    std::string objectName;          // the handle's stored name
    anm::Spec control;               // no types: an empty control animation
    std::vector<Block> blocks;
    bool noPose = false, embedded = false, enabled = true, agentResource = false;
    std::map<std::string, float> groupInclude;
    int aaStatus = 0;
    // With embedded: the two class names and the object's bytes.
    std::string embeddedClass = "Animation", embeddedHandleClass = "Animation";
    std::function<void(MetaStream&)> embeddedBody;
};

struct Role {
    std::string name;
    uint32_t flags = 0;
    std::vector<int> resources;
    bool doAttach = false;
    std::string attachTo, attachToNode;
    Vector3 attachPos;
    Quaternion attachQuat;
    bool preserveWorldPos = true, leaveAttached = false;
    std::string actor, agent;
};

struct Spec {
    std::string name = "test.chore";
    uint32_t flags = 0x4;
    float length = 2.0f;
    static constexpr int kCount = -1000000;
    int numResources = kCount, numAgents = kCount;   // kCount: the lists' sizes
    std::string sceneFile;
    int renderDelay = 0;
    std::string synchronizedTo;
    std::vector<std::string> dependencies;
    std::vector<Resource> resources;
    std::vector<Role> roles;
    int cutAfterBytes = -1;   // the file ends there (damage tests)
};

// One member through its type, in a block when the stream blocks it.
template <class T>
void Member(MetaStream& s, T value) {
    MetaClassDescription* desc = MetaClassDescription_Typed<T>::GetMetaClassDescription();
    const bool blocked = s.HasBlocking() && !(desc->mFlags & MetaFlag_NoBlock);
    if (blocked) s.BeginBlock();
    PerformMetaSerialize(&s, &value, desc);
    if (blocked) s.EndBlock();
}
inline void MemberS(MetaStream& s, const std::string& text) { Member<String>(s, String(text.c_str())); }

inline void WriteResource(MetaStream& s, const Resource& r) {
    s.AddVersionInfo(MetaClassDescription_Typed<ChoreResource>::GetMetaClassDescription());
    Member<int>(s, r.version);
    MemberS(s, r.resName);
    Member<float>(s, r.resLength);
    Member<int>(s, r.priority);
    Member<Flags>(s, Flags(r.flags));
    MemberS(s, r.group);
    MemberS(s, r.objectName);
    if (s.HasBlocking()) s.BeginBlock();
    anm::Spec control = r.control;
    anm::WriteBody(s, control);
    if (s.HasBlocking()) s.EndBlock();
    DCArray<ChoreResource::Block> blocks;
    for (const Block& b : r.blocks) {
        ChoreResource::Block& out = blocks.Push_Back();
        out.mStartTime = b.start;
        out.mEndTime = b.end;
        out.mbLoopingBlock = b.looping;
        out.mScale = b.scale;
    }
    if (s.HasBlocking()) s.BeginBlock();
    PerformMetaSerialize(&s, &blocks);
    if (s.HasBlocking()) s.EndBlock();
    for (bool b : {r.noPose, r.embedded, r.enabled, r.agentResource, false, true, false, false}) Member<bool>(s, b);
    if (s.HasBlocking()) s.BeginBlock();
    PropertySet props;
    PerformMetaSerialize(&s, &props);
    if (s.HasBlocking()) s.EndBlock();
    if (s.HasBlocking()) s.BeginBlock();
    Map<String, float> include;
    for (const auto& [k, v] : r.groupInclude) include[String(k.c_str())] = v;
    PerformMetaSerialize(&s, &include);
    if (s.HasBlocking()) s.EndBlock();
    Member<int>(s, r.aaStatus);
    if (!r.embedded) return;
    if (r.version == 0) {
        String a(r.embeddedClass.c_str()), b(r.embeddedHandleClass.c_str());
        s.serialize_String(a);
        s.serialize_String(b);
    } else {
        Symbol a(r.embeddedClass.c_str()), b(r.embeddedHandleClass.c_str());
        s.serialize_Symbol(a);
        s.serialize_Symbol(b);
    }
    if (r.embeddedBody) r.embeddedBody(s);
}

inline void WriteRole(MetaStream& s, const Role& r) {
    s.AddVersionInfo(MetaClassDescription_Typed<ChoreAgent>::GetMetaClassDescription());
    MemberS(s, r.name);
    Member<Flags>(s, Flags(r.flags));
    DCArray<int> ids;
    for (int i : r.resources) ids.Push_Back(i);
    if (s.HasBlocking()) s.BeginBlock();
    PerformMetaSerialize(&s, &ids);
    if (s.HasBlocking()) s.EndBlock();
    s.AddVersionInfo(MetaClassDescription_Typed<ChoreAgent::Attachment>::GetMetaClassDescription());
    if (s.HasBlocking()) s.BeginBlock();
    Member<bool>(s, r.doAttach);
    MemberS(s, r.attachTo);
    MemberS(s, r.attachToNode);
    Member<Vector3>(s, r.attachPos);
    Member<Quaternion>(s, r.attachQuat);
    Member<bool>(s, r.preserveWorldPos);
    Member<bool>(s, r.leaveAttached);
    if (s.HasBlocking()) s.EndBlock();
    s.AddVersionInfo(MetaClassDescription_Typed<ChoreAgent::ActorAgentBinding>::GetMetaClassDescription());
    if (s.HasBlocking()) s.BeginBlock();
    Member<Symbol>(s, Symbol(r.actor.c_str()));
    Member<Symbol>(s, Symbol(r.agent.c_str()));
    if (s.HasBlocking()) s.EndBlock();
}

inline void WriteBody(MetaStream& s, const Spec& spec) {
    s.AddVersionInfo(MetaClassDescription_Typed<Chore>::GetMetaClassDescription());
    MemberS(s, spec.name);
    Member<Flags>(s, Flags(spec.flags));
    Member<float>(s, spec.length);
    Member<int>(s, spec.numResources == Spec::kCount ? (int)spec.resources.size() : spec.numResources);
    Member<int>(s, spec.numAgents == Spec::kCount ? (int)spec.roles.size() : spec.numAgents);
    if (s.HasBlocking()) s.BeginBlock();
    PropertySet props;
    PerformMetaSerialize(&s, &props);
    if (s.HasBlocking()) s.EndBlock();
    MemberS(s, spec.sceneFile);
    Member<int>(s, spec.renderDelay);
    Member<Symbol>(s, Symbol(spec.synchronizedTo.c_str()));
    DependencyLoader<1> deps;
    for (const std::string& d : spec.dependencies) deps.AddResource(String(d.c_str()));
    if (s.HasBlocking()) s.BeginBlock();
    PerformMetaSerialize(&s, &deps);
    if (s.HasBlocking()) s.EndBlock();
    for (const Resource& r : spec.resources) WriteResource(s, r);
    for (const Role& r : spec.roles) WriteRole(s, r);
}

inline void Write(FileMemory& file, const Spec& spec) {
    MetaStream s;
    s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    WriteBody(s, spec);
    s.Close();
    file.Seek(0, eSeek_Begin);
}

// The file's bytes (for in-memory file systems and damage tests).
inline std::string Bytes(const Spec& spec) {
    FileMemory file;
    Write(file, spec);
    std::string bytes((size_t)file.FileSize(), '\0');
    file.Read(bytes.data(), (int)bytes.size());
    if (spec.cutAfterBytes >= 0 && (size_t)spec.cutAfterBytes < bytes.size()) bytes.resize((size_t)spec.cutAfterBytes);
    return bytes;
}

}  // namespace chore
