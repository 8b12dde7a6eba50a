// Fixture of the movement tests: the module fixture's scenes plus the
// movement modules' property files, in-memory animations of constant
// movement values, and a frame clock the tests advance by hand.
#pragma once

#include "Scene/ModuleFixture.h"

#include "Animation/Animation.h"
#include "Animation/SingleValue.h"
#include "Foundation/Metrics.h"
#include "Scene/Node.h"

class MovementFixture : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        for (const char* module : {"module_walk_animator.prop", "module_path_to.prop", "module_footsteps.prop",
                                   "module_nav_cam.prop"}) {
            PropertySet set;
            ASSERT_TRUE(Save(set, module));
        }
        mSavedFrameTime = Metrics::mFrameTime;
        mSavedTotalTime = Metrics::mTotalTime;
        Metrics::mTotalTime = 100.0f;
    }
    void TearDown() override {
        Metrics::mFrameTime = mSavedFrameTime;
        Metrics::mTotalTime = mSavedTotalTime;
        Metrics::mbQuantizedFrame = false;
        ModuleFixture::TearDown();
    }

    // Advances the engine clock as the frame loop would.
    void Tick(float dt) {
        Metrics::mFrameTime = dt;
        Metrics::mAverageFrameTime = dt;
        Metrics::mTotalTime += dt;
    }

    // A cached animation of that length whose one value is a constant.
    template <class T>
    Animation* ConstantAnimation(const char* name, const char* valueName, const T& value, float length = 1.0f,
                                 uint32_t targetType = 4) {
        auto* anim = new Animation();
        anim->mLength = length;
        auto* v = new SingleValue<T>(value);
        v->mName = Symbol(valueName);
        v->mFlags = targetType << 24;
        anim->AddAnimatedValue(v);
        mpCache->AddCachedObject(String(name), anim);
        return anim;
    }

    Agent* Walker(Scene* scene, const std::string& name, const Vector3& pos,
                  std::initializer_list<const char*> modules = {},
                  const std::function<void(PropertySet&)>& keys = nullptr,
                  const Quaternion& rot = Quaternion::kIdentity) {
        Handle<PropertySet> cls = ClassSet(String(name + std::to_string(mSets++) + ".prop"), modules);
        if (keys) keys(*cls.GetObject());
        return scene->CreateAgent(name.c_str(), cls, pos, rot, false);
    }

    static Vector3 Pos(Agent* a) { return a->GetNode()->mLocalTransform.mTrans; }

    float mSavedFrameTime = 0.0f;
    float mSavedTotalTime = 0.0f;
};
