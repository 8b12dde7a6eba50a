// MoviePlayer: the movie-player module's object. It keeps which movie an agent
// shows on which texture of its mesh, looping, volume and the controller it
// follows. This platform decodes no movies: the player is never active and its
// picture planes are null, but the keys and the texture link are kept.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class PlaybackController;
class PropertySet;
class Q5Texture;

class MoviePlayer : public ListNode<MoviePlayer, 0> {
public:
    // What the player needs of the layers above (ConnectServices): the
    // controllers' reference count (animation) and the texture instances of
    // the agent's mesh (rendering). Unset, nothing is counted or linked.
    struct Services {
        Service<void(PlaybackController*, int delta)> mModifyControllerRefCount;
        // Unlinks the player from every texture instance of the agent's mesh,
        // then links it to the instance of that name (none for an empty name).
        Service<void(Agent*, MoviePlayer*, const String& texture)> mLinkTexture;
        Service<bool(Agent*, const MoviePlayer*)> mIsLinkedToTexture;
    };

    // A counted reference to the controller the player follows.
    class ControllerRef {
    public:
        ControllerRef() = default;
        ControllerRef(const ControllerRef& other) { Reset(other.mpController); }
        ControllerRef& operator=(const ControllerRef& other) { Reset(other.mpController); return *this; }
        ControllerRef& operator=(PlaybackController* controller) { Reset(controller); return *this; }
        ~ControllerRef() { Reset(nullptr); }
        PlaybackController* get() const { return mpController; }
        explicit operator bool() const { return mpController != nullptr; }

    private:
        void Reset(PlaybackController* controller);
        PlaybackController* mpController = nullptr;
    };

    MoviePlayer() = default;
    // Member by member; the copy is linked to no texture.
    MoviePlayer(const MoviePlayer& other);
    MoviePlayer& operator=(const MoviePlayer&) = delete;
    ~MoviePlayer();

    // ---- Module set-up and keys
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    // Empty clears the movie; otherwise the name completed by the file system.
    void SetMovieName(const String& name);
    void SetTextureName(const String& name);
    void SetLooping(bool on) { mbLooping = on; }
    void SetPlaying(bool) {}
    void SetVolumeScale(float scale) { mVolumeScale = scale; }
    void SetSyncedController(PlaybackController* controller) { mpSyncedController = controller; }

    // ---- The texture link, by name: the mesh's instances are rebuilt with its
    // mesh, so no pointer into them is kept. The mesh calls RelinkTexture after a rebuild.
    void RelinkTexture();
    // Whether a texture instance of the agent's mesh shows this player.
    bool IsLinkedToTexture() const;

    // ---- Inert on this platform
    bool IsActive() const { return false; }
    Q5Texture* GetYtexture() const { return nullptr; }
    Q5Texture* GetCRtexture() const { return nullptr; }
    Q5Texture* GetCBtexture() const { return nullptr; }
    static void PauseAll(bool) {}
    static void UpdateMoviePlayers();
    static void ManageMemory() {}

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static LinkedListBase<MoviePlayer, 0> smMoviePlayerList;   // never joined here

    Ptr<Agent>              mpAgent;
    String                  mMovieName;
    String                  mTextureName;
    bool                    mbPlaying = false;
    bool                    mbLooping = false;
    bool                    mbMovieSet = false;
    float                   mVolumeScale = 2.0f;
    int                     mFrameCounter = 0;
    ControllerRef           mpSyncedController;

private:
    void Unlink();
    void ClearMovie();
};

inline void PtrModifyRefCount(MoviePlayer*, int) {}
