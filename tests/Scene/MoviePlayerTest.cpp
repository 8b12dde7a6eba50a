// The movie player: its keys, file-name completion and its failure message,
// the texture link kept across mesh rebuilds and dropped with the player, and
// the inert playback of this platform.
#include "ModuleFixture.h"

#include <filesystem>
#include <fstream>

#include "FileSystem/DirectoryiPhone.h"
#include "Animation/PlaybackController.h"
#include "FileSystem/FileSysBase.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/MoviePlayer.h"
#include "TestTempDir.h"

namespace {

class MoviePlayerTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        mRoot = QVTestTempDir("movies");
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        for (const char* f : {"Intro.bik", "credits.bik"}) std::ofstream(mRoot / f) << "x";
        mFileSys = new FileSysBase;
        mFolder = new DirectoryiPhone;
        mFolder->Init(mRoot.string(), false, eFileType_ROM);
        mFileSys->AddDirectory(mFolder, false);
    }
    void TearDown() override {
        ModuleFixture::TearDown();
        delete mFileSys;
        delete mFolder;
        std::filesystem::remove_all(mRoot);
    }
    Agent* Screen(const char* name, std::initializer_list<const char*> modules,
                  const std::function<void(PropertySet&)>& keys = nullptr) {
        Handle<PropertySet> cls = ClassSet(String(std::string(name) + ".prop"), modules);
        if (keys) keys(*cls.GetObject());
        return SceneNamed("cinema")->CreateAgent(name, cls, Vector3(0, 0, 0), Quaternion::kIdentity, false);
    }
    std::string Path(const char* file) const { return (mRoot / file).string(); }
    static MoviePlayer* PlayerOf(Agent* a) { return a->GetNode()->GetObjData<MoviePlayer>(Symbol::EmptySymbol, false); }
    static RenderObject_Mesh* MeshOf(Agent* a) {
        return a->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
    }
    template <class T>
    void Change(Agent* a, const char* key, const T& value) {
        a->GetPropertySet()->SetKeyValue(Symbol(key), value);
        PropertySet::UpdatePropertyChanges();
    }

    std::filesystem::path mRoot;
    FileSysBase*     mFileSys = nullptr;
    DirectoryiPhone* mFolder = nullptr;
};

TEST_F(MoviePlayerTest, KeysAtSetUpAndTheInertPlayback) {
    Agent* a = Screen("tv", {"module_movieplayer.prop"}, [](PropertySet& p) {
        p.SetKeyValue(Symbol("Movie name"), String("intro.bik"));
        p.SetKeyValue(Symbol("Movie looping"), true);
        p.SetKeyValue(Symbol("Movie playing"), true);
        p.SetKeyValue(Symbol("Movie volume scale"), 0.5f);
    });
    MoviePlayer* m = PlayerOf(a);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetAgent(), a);
    EXPECT_EQ(m->mMovieName, Path("intro.bik"));   // completed: the folder found, the name as given
    EXPECT_TRUE(m->mbMovieSet && m->mbLooping);
    EXPECT_FALSE(m->mbPlaying || m->IsActive());
    EXPECT_EQ(m->mVolumeScale, 0.5f);
    EXPECT_EQ(m->GetYtexture(), nullptr);
    EXPECT_EQ(m->GetCRtexture(), nullptr);
    EXPECT_EQ(m->GetCBtexture(), nullptr);
    MoviePlayer::UpdateMoviePlayers();
    EXPECT_TRUE(MoviePlayer::smMoviePlayerList.empty());

    MoviePlayer* bare = PlayerOf(Screen("radio", {"module_movieplayer.prop"}));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->mVolumeScale, 2.0f);
    EXPECT_FALSE(bare->mbMovieSet || bare->mbLooping);
    EXPECT_EQ(PlayerOf(Screen("wall", {"module_light.prop"})), nullptr);
}

TEST_F(MoviePlayerTest, MovieNamesCompleteOrFailWithTheMessage) {
    Agent* a = Screen("tv", {"module_movieplayer.prop"});
    MoviePlayer* m = PlayerOf(a);
    Change(a, "Movie name", String("Intro.bik"));
    ASSERT_EQ(m->mMovieName, Path("Intro.bik"));
    m->mFrameCounter = 7;
    Change(a, "Movie name", String("Intro.bik"));   // the same movie: nothing changes
    EXPECT_EQ(m->mFrameCounter, 7);
    Change(a, "Movie name", String("credits.bik"));
    EXPECT_EQ(m->mMovieName, Path("credits.bik"));
    EXPECT_EQ(m->mFrameCounter, 0);

    mLog.clear();
    Change(a, "Movie name", String("missing.bik"));
    // Console lines come without their new line.
    EXPECT_EQ(mLog, std::vector<std::string>{"Failed to set movie \"missing.bik\"."});
    EXPECT_FALSE(m->mbMovieSet);
    EXPECT_TRUE(m->mMovieName.empty());

    Change(a, "Movie name", String("credits.bik"));
    Change(a, "Movie name", String(""));
    EXPECT_FALSE(m->mbMovieSet);
    EXPECT_TRUE(m->mMovieName.empty());
}

TEST_F(MoviePlayerTest, TheTextureLinkFollowsMeshRebuildsAndLeavesWithThePlayer) {
    Agent* a = Screen("tv", {"module_renderable.prop", "module_movieplayer.prop"});
    RenderObject_Mesh* mesh = MeshOf(a);
    MoviePlayer* m = PlayerOf(a);
    ASSERT_TRUE(mesh && m);
    mesh->SetTextureInstances({"frame", "screen"});
    Change(a, "Movie texture name", String("screen"));
    EXPECT_EQ(mesh->GetTextureInstance(Symbol("screen"))->mpMoviePlayer, m);
    EXPECT_EQ(mesh->GetTextureInstance(Symbol("frame"))->mpMoviePlayer, nullptr);

    // A new mesh rebuilds the instances: the link is made again on the new one.
    mesh->SetTextureInstances({"glass", "screen", "stand"});
    EXPECT_EQ(mesh->GetTextureInstance(Symbol("screen"))->mpMoviePlayer, m);
    mesh->SetTextureInstances({"glass"});
    EXPECT_FALSE(m->IsLinkedToTexture());
    EXPECT_EQ(m->mTextureName, "screen");   // kept, and linked again when it comes back
    mesh->SetTextureInstances({"screen"});
    EXPECT_TRUE(m->IsLinkedToTexture());

    Change(a, "Movie texture name", String("nothing"));   // stored, links nothing
    EXPECT_EQ(m->mTextureName, "nothing");
    EXPECT_FALSE(m->IsLinkedToTexture());
    EXPECT_EQ(mesh->GetTextureInstance(Symbol("screen"))->mpMoviePlayer, nullptr);

    Change(a, "Movie texture name", String("screen"));
    a->GetNode()->DestroyObjData<MoviePlayer>(Symbol::EmptySymbol);
    EXPECT_EQ(mesh->GetTextureInstance(Symbol("screen"))->mpMoviePlayer, nullptr);   // no pointer to a dead player
}

TEST_F(MoviePlayerTest, AnAgentWithoutAMeshStillHoldsItsMovie) {
    Agent* a = Screen("tv", {"module_movieplayer.prop"}, [](PropertySet& p) {
        p.SetKeyValue(Symbol("Movie name"), String("credits.bik"));
        p.SetKeyValue(Symbol("Movie texture name"), String("screen"));
    });
    MoviePlayer* m = PlayerOf(a);
    EXPECT_EQ(m->mMovieName, Path("credits.bik"));
    EXPECT_EQ(m->mTextureName, "screen");
    EXPECT_FALSE(m->IsLinkedToTexture());

    // The synced controller is held counted, by copies too, and let go with the player.
    PlaybackController* c = new PlaybackController();
    m->SetSyncedController(c);
    EXPECT_EQ(c->mRefCount, 1);
    {
        MoviePlayer copy(*m);   // the type's copy: every field, no texture link
        EXPECT_EQ(copy.mMovieName, m->mMovieName);
        EXPECT_EQ(copy.GetAgent(), a);
        EXPECT_EQ(c->mRefCount, 2);
    }
    Delete(a);
    EXPECT_EQ(c->mRefCount, 0);
    PlaybackController::GarbageCollect();
}

}   // namespace
