// Shared fixture of the property-set, handle and cache tests: an object cache,
// a quiet console that keeps its lines, and in-memory files for meta streams.
#pragma once

#include "ConsoleCapture.h"
#include "MemoryFiles.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

class ObjectModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MetaStream::Initialize();
        mFiles.Install();
        mpCache = new ObjCacheMgr();
    }
    void TearDown() override {
        delete mpCache;
        MemoryFiles::Uninstall();
    }

    bool Logged(const std::string& part) const {
        for (const std::string& line : mLog)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // A new set cached under the name.
    Handle<PropertySet> MakeSet(const String& name) {
        return Handle<PropertySet>(mpCache->AddCachedObject(name, new PropertySet()));
    }
    // Writes the set to a file of that name through a meta stream.
    bool Save(PropertySet& set, const String& name) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
        const bool ok = PerformMetaSerialize(&stream, &set);
        return stream.Close() && ok;
    }
    bool Read(PropertySet& set, const String& name) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Read)) return false;
        const bool ok = PerformMetaSerialize(&stream, &set);
        return stream.Close() && ok;
    }

    MemoryFiles              mFiles;
    ObjCacheMgr*             mpCache = nullptr;
    ConsoleCapture mConsole;
    std::vector<std::string>& mLog = mConsole.mLines;
};

// A key callback that records the values it receives (int, float or bool keys).
class RecordingCallback : public FunctionBase {
public:
    RecordingCallback(void* owner, std::vector<float>* calls) : mpOwner(owner), mpCalls(calls) {}
    void* GetMethodObj() const override { return mpOwner; }
    unsigned long GetID() const override { return (unsigned long)(uintptr_t)mpCalls; }
    void Call(void* value, MetaClassDescription* desc) override {
        if (desc == MetaClassDescription_Typed<int>::GetMetaClassDescription()) mpCalls->push_back((float)*(int*)value);
        else if (desc == MetaClassDescription_Typed<float>::GetMetaClassDescription()) mpCalls->push_back(*(float*)value);
        else if (desc == MetaClassDescription_Typed<bool>::GetMetaClassDescription()) mpCalls->push_back(*(bool*)value ? 1.f : 0.f);
        else mpCalls->push_back(-1.f);
    }

private:
    void*               mpOwner;
    std::vector<float>* mpCalls;
};

// A callback that runs a function when called.
class ActionCallback : public FunctionBase {
public:
    explicit ActionCallback(std::function<void(void*)> fn) : mFn(std::move(fn)) {}
    unsigned long GetID() const override { return (unsigned long)(uintptr_t)this; }
    void Call(void* value, MetaClassDescription*) override { mFn(value); }

private:
    std::function<void(void*)> mFn;
};
