// MoviePlayer: the movie keys, the texture link kept by name, and the inert
// playback of this platform.
#include "Scene/MoviePlayer.h"

#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/SceneServices.h"

// What this file needs of the layers above it.
static MoviePlayer::Services& Above() { return GetSceneServices().mMoviePlayer; }

LinkedListBase<MoviePlayer, 0> MoviePlayer::smMoviePlayerList;

void MoviePlayer::ControllerRef::Reset(PlaybackController* controller) {
    if (controller == mpController) return;
    if (controller) Above().mModifyControllerRefCount(controller, 1);
    PlaybackController* old = mpController;
    mpController = controller;
    if (old) Above().mModifyControllerRefCount(old, -1);
}

MoviePlayer::MoviePlayer(const MoviePlayer& other)
    : ListNode<MoviePlayer, 0>(), mpAgent(other.mpAgent), mMovieName(other.mMovieName),
      mTextureName(other.mTextureName), mbPlaying(other.mbPlaying), mbLooping(other.mbLooping),
      mbMovieSet(other.mbMovieSet), mVolumeScale(other.mVolumeScale), mFrameCounter(other.mFrameCounter),
      mpSyncedController(other.mpSyncedController) {}

MoviePlayer::~MoviePlayer() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    Unlink();
    mpSyncedController = nullptr;
    mpAgent = nullptr;
}

void MoviePlayer::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    MoviePlayer* player = new MoviePlayer();
    player->SetAgent(agent);
    agent->GetNode()->AddObjData(player, Symbol::EmptySymbol);
}

void MoviePlayer::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback(Symbol("Movie name"), this, &MoviePlayer::SetMovieName);
    props->AddCallback(Symbol("Movie texture name"), this, &MoviePlayer::SetTextureName);
    props->AddCallback(Symbol("Movie looping"), this, &MoviePlayer::SetLooping);
    props->AddCallback(Symbol("Movie playing"), this, &MoviePlayer::SetPlaying);
    props->AddCallback(Symbol("Movie volume scale"), this, &MoviePlayer::SetVolumeScale);
    props->CallAllCallbacks(this);
}

void MoviePlayer::ClearMovie() {
    mbMovieSet = false;
    mbPlaying = false;
    mMovieName.clear();
}

void MoviePlayer::SetMovieName(const String& name) {
    if (name.empty()) {
        ClearMovie();
        return;
    }
    String completed = name;
    if (!FileSysBase::pgFileSys || !FileSysBase::pgFileSys->CompleteFileName(completed)) {
        ConsoleMessage(0) << "Failed to set movie \"" << name << "\".\n";
        ClearMovie();
        return;
    }
    if (completed == mMovieName) return;
    mMovieName = completed;
    mbMovieSet = true;
    mbPlaying = false;
    mFrameCounter = 0;
}

// ---- The texture link

void MoviePlayer::Unlink() {
    if (mpAgent) Above().mLinkTexture(mpAgent, this, String());
}

void MoviePlayer::RelinkTexture() {
    if (mpAgent) Above().mLinkTexture(mpAgent, this, mTextureName);
}

bool MoviePlayer::IsLinkedToTexture() const { return mpAgent && Above().mIsLinkedToTexture(mpAgent, this); }

void MoviePlayer::SetTextureName(const String& name) {
    if (name == mTextureName) return;
    mTextureName = name;
    RelinkTexture();
}

void MoviePlayer::UpdateMoviePlayers() {
    // Nothing decodes here, so nothing ever joins the list.
}

void MoviePlayer::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, MoviePlayer, mpAgent);
}
