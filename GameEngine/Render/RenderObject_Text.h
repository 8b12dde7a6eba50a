// The text render object: a byte string laid out in a font with word wrap,
// pages of a fixed number of lines, horizontal and vertical alignment around
// an anchor that follows its agent on screen, a reveal driven by a playback
// controller, a drop shadow and a chamfered background box. Its state comes
// from thirty keys of the agent's property set.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Color.h"
#include "Foundation/Matrix.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Handle.h"
#include "Render/Font.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5OverlayDraw.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderObjectInterface.h"
#include "Render/TextAlignmentType.h"

class Camera;
class PlaybackController;
class PropertySet;
template <class T> class DCArray;

class RenderObject_Text : public RenderObjectInterface {
public:
    enum Flags : uint32_t {
        eHorizontalMask = 0x07, eVerticalMask = 0x38, eShadow = 0x40, eBackground = 0x80, eWordWrap = 0x100,
        eConfine = 0x200
    };
    static constexpr int kMaxFontPages = 4;

    // What the object needs of the layers above it, filled in by ConnectServices
    // (and by tests). Unset, a controller has length 0 and no dialog supplies text.
    struct Services {
        Service<float(PlaybackController*)>        mGetControllerLength;
        Service<float(PlaybackController*)>        mGetControllerTime;
        // The controller's top-most parent to min(its time + delta, its length), with its time-set flag.
        Service<void(PlaybackController*, float)>  mAdvanceControllerTopParent;
        Service<void(PlaybackController*, int)>    mModifyControllerRefCount;
        // The text of a classic dialog's line and of a node-based dialog's Text node, comments removed.
        Service<bool(const HandleBase& dialog, const String& line, String& out)> mGetDialogLineText;
        Service<bool(const HandleBase& dlg, const String& node, String& out)>    mGetDlgNodeText;
        // Hands one draw record of pass 5 to the frame.
        Service<void(const Q5OverlayDraw&, const RenderParameters&)> mSubmit;
    };

    // Glyphs of width 0 or less are laid out and drawn when set (a script switch).
    static bool msbRenderEmptyChars;
    // Geometry rebuilds since start-up (the benchmark reads it).
    static uint64_t smRebuildCount;

    explicit RenderObject_Text(Scene* scene);
    ~RenderObject_Text() override;

    // The text module's set-up: a text object for an agent whose set has the module's set as a parent.
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    // Members only, no operations: the flags, agent, font, draw switch, text,
    // scales, colours and the world-space switch.
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    void SetAgent(Ptr<Agent> agent) override;
    void PrepareToRender() override;
    void Render(const RenderParameters& params) override;
    // Every draw is a record of its own: nothing is drawn through the object.
    void DoRender(RenderPass) override {}

    // ---- Setters (the key bindings)
    void SetColor(const Color& c);
    void SetFont(const Handle<Font>& font);
    void SetScale(float s) { mScale = s; }
    void SetScaleNonProportional(const Vector3& v) { mScaleNonProportional = v; }
    void SetKerning(float k);
    void SetLeading(float l);
    void SetText(const String& text);
    void SetHorizontalAlignment(const TextAlignmentType& a);
    void SetVerticalAlignment(const TextAlignmentType& a);
    void EnableBackground(bool on);
    void SetBackgroundColor(const Color& c);
    void SetShadowColor(const Color& c);
    void SetShadowHeight(float h);
    void SetWidth(float w);
    void SetMinWidth(float w);
    void SetMinHeight(float h);
    void SetExtrudeX(float x);
    void SetExtrudeY(float y);
    void SetOffset(const Vector3& v) { mOffset = v; }
    void EnableConfine(bool on);
    void SetRefScreenSize(const Vector2& v) { mRefScreenSize = v; }
    void SetMaxLinesToDisplay(int n);
    void SetPlaybackSpeed(const float& s) { mPlaybackSpeed = s; }
    void SetPercentToDisplay(const float& p) { mPercentToDisplay = p; }
    void SetRenderLayerKey(int layer) { SetRenderLayer(layer); }
    void SetDialogFile(const HandleBase& h);
    void SetDialogTextResource(const String& s);
    void SetDlgFile(const HandleBase& h);
    void SetDlgNodeName(const String& s);
    void SetWorldSpaceZ(bool on) { mbWorldSpaceZ = on; }
    void SetDraw(bool on) { mbDraw = on; }

    // ---- Pages and reveal
    void SetPlaybackController(PlaybackController* controller);
    void SetCurDisplayPage(int page);
    float GetPercentToDisplay() const;
    int ComputeCurPage();
    int GetNumPages();
    bool AdvanceDisplayPage();
    void ComputePages();

    // ---- Measures (all 0 while the font is not there)
    float GetLineHeight() const;
    float GetWidth() const;
    float GetNextWordWidth(int i) const;
    float GetTextXDimInternal(int i) const;
    float GetTextXDim() const { return GetTextXDimInternal(0); }
    float GetTextXDim(const String& text);
    float GetXOffset(int i) const;
    float GetTextYDim() const;
    float GetYOffset() const;
    float GetTextYDim(const String& text);
    int GetLines(DCArray<String>* out, const String& text);
    int GetNumLines(const String& text) { return GetLines(nullptr, text); }

    void CreateText();

    // ---- State, read by tests and scripts
    uint32_t GetFlags() const { return mFlags; }
    const String& GetText() const { return mText; }
    int GetCurDisplayPage() const { return mCurDisplayPage; }
    const std::vector<int>& GetPageStarts() const { return mPageStarts; }
    bool IsDirty() const { return mbDirty; }
    Font* GetFont() const;
    const Vector3& GetOffset() const { return mOffset; }
    const Vector2& GetRefScreenSize() const { return mRefScreenSize; }
    float GetPlaybackSpeed() const { return mPlaybackSpeed; }
    float GetShadowHeight() const { return mShadowHeight; }
    int GetMaxLinesToDisplay() const { return mMaxLinesToDisplay; }

    // The geometry of the current page, kept in memory and copied to the
    // vertex and index buffers when drawn.
    struct Geometry {
        std::vector<float>    mPositions;   // x y z per vertex, 4 vertices a byte of the page
        std::vector<float>    mUVs;         // u v per vertex
        std::vector<uint16_t> mIndices;     // 6 a byte of the page
        int                   mTexturePageIndexEnd[kMaxFontPages] = {};
        std::vector<float>    mBackgroundPositions;   // 12 corners
        std::vector<uint16_t> mBackgroundIndices;     // 42
        float mMinX = 0.0f, mMaxX = 0.0f, mMinY = 0.0f, mMaxY = 0.0f;
    };
    const Geometry& GetGeometry() const { return mGeometry; }
    int GetGlyphVertexCount() const { return mGlyphVertexCount; }

private:
    // Bytes that end a word (LF, space, CR, tab) and that break a line (each CR and each LF).
    static bool IsEndOfWord(unsigned char c) { return c == '\n' || c == ' ' || c == '\r' || c == '\t'; }
    static bool IsLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }
    const Font::GlyphInfo& Glyph(const Font& font, unsigned char c) const;
    bool WrapBreaks(const Font& font, float x, float nextWord, float width) const;
    void BuildGeometry(const Font& font);
    void BuildBackground();
    // Copies the in-memory geometry to the GL buffers when it changed.
    bool UploadGeometry();
    float TextLength() const { return float(mText.size()); }

    Handle<Font>        mhFont;
    Q5VertexBuffer      mGlyphPositions;
    Q5VertexBuffer      mGlyphUVs;
    int                 mGlyphVertexCount = 0;
    Q5IndexBuffer       mGlyphIndices;
    Q5VertexBuffer      mBackgroundPositions;
    Q5VertexBuffer      mBackgroundUVs;
    Q5IndexBuffer       mBackgroundIndices;
    HandleBase          mhDialogFile;
    String              mDialogTextResource;
    HandleBase          mhDlgFile;
    String              mDlgNodeName;
    bool                mbDirty = false;
    uint32_t            mFlags = 0;
    bool                mbDraw = true;
    String              mText;
    float               mScale = 1.0f;
    Vector3             mScaleNonProportional{1.0f, 1.0f, 1.0f};
    float               mKerning = 1.0f;
    float               mLeading = 1.0f;
    Color               mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float               mShadowHeight = 2.0f;
    float               mWrapWidth = 0.0f;
    float               mMinWidth = 0.0f;
    float               mMinHeight = 0.0f;
    float               mExtrudeX = 20.0f;
    float               mExtrudeY = 20.0f;
    float               mPercentToDisplay = 1.0f;
    Vector3             mOffset{0.0f, 0.0f, 0.0f};
    Color               mBackgroundColor{0.5f, 0.0f, 0.0f, 1.0f};
    Color               mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    int                 mMaxLinesToDisplay = 2;
    int                 mCurDisplayPage = 0;
    std::vector<int>    mPageStarts;
    Vector2             mRefScreenSize{800.0f, 450.0f};
    PlaybackController* mpPlaybackController = nullptr;
    float               mPlaybackSpeed = 0.0f;
    bool                mbWorldSpaceZ = false;
    Geometry            mGeometry;
    bool                mbUploadPending = false;
};
