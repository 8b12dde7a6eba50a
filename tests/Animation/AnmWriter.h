// Test-only writer of ".anm" files from the file layout: the four members, then
// one block holding the value section of any version (0 to 4). Value bodies
// are written by small functions, one per class, mirroring their readers.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/KeyframedValue.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace anm {

using Body = std::function<void(MetaStream&)>;

struct Type {
    std::string className;     // the registered name, e.g. "KeyframedValue<float>"
    std::vector<Body> bodies;  // one per value
    uint16_t valueVersion = 0;
};

struct Spec {
    int version = 4;
    Symbol name;
    float length = 1.0f;
    std::vector<Type> types;
    std::vector<uint32_t> flags;   // versions 3 and 4
    std::vector<Symbol> names;     // versions 2 to 4
    int dataSize = 0;
    static constexpr int kBodies = INT32_MIN;
    int numValues = kBodies;       // kBodies: the number of bodies
    bool cutAfterBodies = false;   // ends the block right after the bodies
};

// A float in SingleValue<float>'s body.
inline Body FloatBody(float v) {
    return [v](MetaStream& s) { float x = v; s.serialize_float(x); };
}

struct Key { float time; float value; int mode; };

// KeyframedValue<float> in the layout of the fast reader (blocked file).
inline Body KeyframedFloatBody(Symbol name, uint32_t flags, std::vector<Key> keys) {
    return [=](MetaStream& s) {
        s.AddVersionInfo(MetaClassDescription_Typed<KeyframedValue<float>>::GetMetaClassDescription());
        Symbol n = name;
        uint32_t f = flags;
        uint32_t lengthA = 4 + 4 + 8 + (s.HasDebugStrings() ? 4 : 0) + 4, lengthB = lengthA - 4;
        s.serialize_uint32(lengthA);
        s.serialize_uint32(lengthB);
        s.serialize_Symbol(n);
        s.serialize_uint32(f);
        float lo = 0, hi = 1;
        s.serialize_float(lo);
        s.serialize_float(hi);
        uint32_t samplesLength = 4 + 4 + 13 * (uint32_t)keys.size();
        s.serialize_uint32(samplesLength);
        int count = (int)keys.size();
        s.serialize_int(count);
        for (Key k : keys) {
            bool interpolate = true;
            s.serialize_float(k.time);
            s.serialize_bool(interpolate);
            s.serialize_int(k.mode);
            s.serialize_float(k.value);
        }
    };
}

// A value through its type's own serializer (values of block-framed types).
template <class T>
Body SerializedBody(T value) {
    return [value](MetaStream& s) {
        T v = value;
        PerformMetaSerialize(&s, &v);
    };
}

// The animation's own bytes inside an open stream (a file, or a chore that holds one).
inline void WriteBody(MetaStream& s, const Spec& spec) {
    s.AddVersionInfo(MetaClassDescription_Typed<Animation>::GetMetaClassDescription());
    int version = spec.version;
    uint32_t flags = 0;
    Symbol name = spec.name;
    float length = spec.length;
    s.serialize_int(version);
    s.serialize_uint32(flags);
    s.serialize_Symbol(name);
    s.serialize_float(length);
    s.BeginBlock();
    int bodies = 0;
    for (const Type& t : spec.types) bodies += (int)t.bodies.size();
    int numValues = spec.numValues != Spec::kBodies ? spec.numValues : bodies;
    s.serialize_int(numValues);
    int numTypes = (int)spec.types.size();
    if (version >= 4) {
        int dataSize = spec.dataSize;
        s.serialize_int(dataSize);
        s.serialize_int(numTypes);
        for (const Type& t : spec.types) {
            Symbol type(t.className.c_str());
            uint16_t count = (uint16_t)t.bodies.size(), valueVersion = t.valueVersion;
            s.serialize_Symbol(type);
            s.serialize_uint16(count);
            s.serialize_uint16(valueVersion);
        }
        for (const Type& t : spec.types)
            for (const Body& b : t.bodies) b(s);
    } else {
        s.serialize_int(numTypes);
        for (const Type& t : spec.types) {
            if (version == 0) {
                String cls(t.className.c_str());
                s.serialize_String(cls);
            } else {
                Symbol type(t.className.c_str());
                s.serialize_Symbol(type);
            }
            int count = (int)t.bodies.size();
            s.serialize_int(count);
            for (const Body& b : t.bodies) b(s);
        }
    }
    if (!spec.cutAfterBodies) {
        if (version >= 3)
            for (uint32_t f : spec.flags) s.serialize_uint32(f);
        if (version >= 2) {
            uint16_t nameBytes = 0;
            s.serialize_uint16(nameBytes);
            for (Symbol n : spec.names) s.serialize_Symbol(n);
        }
    }
    s.EndBlock();
}

inline void Write(FileMemory& file, const Spec& spec) {
    MetaStream s;
    s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    WriteBody(s, spec);
    s.Close();
    file.Seek(0, eSeek_Begin);
}

}  // namespace anm
