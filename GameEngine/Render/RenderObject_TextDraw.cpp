// The text object's rebuild (the glyph quads of the current page by font
// texture page, and the chamfered background box) and its drawing: the anchor
// on screen, confinement, the reference-screen projection and one record each
// for the background, the shadow glyphs and the glyphs of every texture page.
#include <algorithm>
#include <cmath>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Quaternion.h"
#include "Game/GameWindow.h"
#include "Platforms/GL/GLApi.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Text.h"
#include "Render/RenderServices.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Node.h"
#include "Scene/Selectable.h"

// What this file needs of the layers above it.
static RenderObject_Text::Services& Above() { return GetRenderServices().mText; }

namespace {

// The 14 triangles of the box over its 12 corners.
const uint16_t kBackgroundIndices[42] = {0, 1, 3, 3, 1, 4, 2, 3, 6, 6, 3, 7, 7, 3, 4, 7, 4, 8, 8, 4, 5,
                                         8, 5, 9, 7, 8, 10, 8, 11, 10, 2, 0, 3, 4, 1, 5, 6, 7, 10, 11, 8, 9};

constexpr int kMaxIndices = 65536;

}  // namespace

void RenderObject_Text::CreateText() {
    mbDirty = false;
    Font* font = GetFont();
    if (!font) return;
    String fetched;
    // A classic dialog that is named but does not load gives way to the Dialog 2.0 source.
    if (!mhDialogFile.IsEmpty() && mhDialogFile.GetHandleObjectPointer()) {
        if (Above().mGetDialogLineText(mhDialogFile, mDialogTextResource, fetched)) mText = fetched;
    } else if (!mhDlgFile.IsEmpty() && !mDlgNodeName.empty()) {
        if (Above().mGetDlgNodeText(mhDlgFile, mDlgNodeName, fetched)) mText = fetched;
    }
    ComputePages();
    if (mText.empty() && !(mFlags & eBackground)) return;
    mCurDisplayPage = ComputeCurPage();
    ++smRebuildCount;
    BuildGeometry(*font);
    if (mFlags & eBackground) BuildBackground();
    mbUploadPending = true;
}

void RenderObject_Text::BuildGeometry(const Font& font) {
    Geometry& g = mGeometry;
    g.mPositions.clear();
    g.mUVs.clear();
    g.mIndices.clear();
    std::fill(std::begin(g.mTexturePageIndexEnd), std::end(g.mTexturePageIndexEnd), 0);
    g.mMinX = g.mMaxX = g.mMinY = g.mMaxY = 0.0f;
    mGlyphVertexCount = 0;
    if (mText.empty()) return;
    const int s = mPageStarts[mCurDisplayPage];
    const int n = mPageStarts[mCurDisplayPage + 1] - s;
    if (n * 6 >= kMaxIndices) ConsoleMessage(0) << "Text is too long...\n";
    // Quads past the 16-bit index range are not built: the page is drawn up to there.
    const int maxQuads = std::min(n, (kMaxIndices - 1) / 4);
    g.mPositions.assign(size_t(n) * 12, 0.0f);
    g.mUVs.assign(size_t(n) * 8, 0.0f);
    g.mIndices.assign(size_t(n) * 6, 0);
    mGlyphVertexCount = n * 4;
    const bool wrap = mFlags & eWordWrap;
    const float W = GetWidth();
    const float step = font.mHeight * mLeading;
    const Font::GlyphInfo& space = Glyph(font, ' ');
    int I = 0, Q = 0;
    const int pages = std::min(kMaxFontPages, font.GetNumTexturePages());
    for (int t = 0; t < pages; ++t) {
        float x = GetXOffset(s);
        float y = GetYOffset();
        g.mTexturePageIndexEnd[t] = I;
        int lines = 0;
        int j = 0;
        while (j < n) {
            const unsigned char c = mText[s + j];
            const Font::GlyphInfo& gl = Glyph(font, c);
            if (wrap && IsEndOfWord(c) && WrapBreaks(font, x, GetNextWordWidth(s + j), W)) {
                int k = j;
                while (k < n - 1 && mText[s + k] == ' ') ++k;
                if (k == j) k = j + 1;
                if (lines == mMaxLinesToDisplay - 1) break;
                x = GetXOffset(s + k);
                ++lines;
                y -= step;
                j = k;
                continue;
            }
            if (wrap && !IsEndOfWord(c) && x > W) {
                if (lines == mMaxLinesToDisplay - 1) break;
                x = GetXOffset(s + j);
                ++lines;
                y -= step;
            }
            if (IsLineBreak(c)) {
                x = GetXOffset(s + j + 1);
                y -= step;
                ++j;
                continue;
            }
            if (c == '\t') {
                x += 2.0f * space.mWidth;
                ++j;
                continue;
            }
            if (gl.mWidth > 0.0f || msbRenderEmptyChars) {
                const float top = y + gl.mHeight;
                if (c != ' ' && gl.mTexturePage == t && Q < maxQuads) {
                    float* p = &g.mPositions[size_t(Q) * 12];
                    const float right = x + gl.mWidth;
                    const float pos[12] = {x, top, 1.0f, x, y, 1.0f, right, y, 1.0f, right, top, 1.0f};
                    std::copy(pos, pos + 12, p);
                    const TRect<float>& r = gl.mGlyph;
                    const float uv[8] = {r.left, r.top, r.left, r.bottom, r.right, r.bottom, r.right, r.top};
                    std::copy(uv, uv + 8, &g.mUVs[size_t(Q) * 8]);
                    const uint16_t v = uint16_t(4 * Q);
                    const uint16_t idx[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3), v};
                    std::copy(idx, idx + 6, &g.mIndices[size_t(I)]);
                    I += 6;
                    ++Q;
                    g.mTexturePageIndexEnd[t] = I;
                }
                g.mMinX = std::min(g.mMinX, x);
                x += gl.mWidth * mKerning;
                g.mMaxX = std::max(g.mMaxX, x);
                g.mMinY = std::min(g.mMinY, y);
                g.mMaxY = std::max(g.mMaxY, top);
            }
            ++j;
        }
    }
}

void RenderObject_Text::BuildBackground() {
    Geometry& g = mGeometry;
    float minX = g.mMinX, maxX = g.mMaxX, minY = g.mMinY, maxY = g.mMaxY;
    if (maxX - minX < mMinWidth) {
        if (mFlags & TextAlignmentType::eLeftJustified) {
            maxX = mMinWidth;
        } else if (mFlags & TextAlignmentType::eCentered) {
            minX = -mMinWidth * 0.5f;
            maxX = mMinWidth * 0.5f;
        } else {
            minX = maxX - mMinWidth;
        }
    }
    if (maxY - minY < mMinHeight) {
        if (mFlags & TextAlignmentType::eTop) {
            minY = maxY - mMinHeight;
        } else if (mFlags & TextAlignmentType::eBottom) {
            maxY = mMinHeight;
        } else {
            const float half = (mMinHeight - (maxY - minY)) * 0.5f;
            minY -= half;
            maxY += half;
        }
    }
    const float ex = mExtrudeX, ey = mExtrudeY;
    const float corners[12][2] = {{minX - ex, maxY}, {minX - ex, minY}, {minX, maxY + ey}, {minX, maxY},
                                  {minX, minY},      {minX, minY - ey}, {maxX, maxY + ey}, {maxX, maxY},
                                  {maxX, minY},      {maxX, minY - ey}, {maxX + ex, maxY}, {maxX + ex, minY}};
    g.mBackgroundPositions.clear();
    for (const auto& c : corners) g.mBackgroundPositions.insert(g.mBackgroundPositions.end(), {c[0], c[1], 1.0f});
    g.mBackgroundIndices.assign(std::begin(kBackgroundIndices), std::end(kBackgroundIndices));
}

bool RenderObject_Text::UploadGeometry() {
    if (!mbUploadPending) return true;
    // Only a running device has GL buffers to fill.
    if (!RenderDevice::mDeviceIsInitialized) return false;
    mbUploadPending = false;
    const Geometry& g = mGeometry;
    auto fill = [](Q5VertexBuffer& vb, const std::vector<float>& data, int floats, int type) {
        const int count = int(data.size()) / floats;
        if (count == 0) return;
        if (!vb.CreateStream(count, floats * 4, type, eVBUsage_Static) || !vb.Lock()) return;
        std::copy(data.begin(), data.end(), static_cast<float*>(vb.GetData()));
        vb.Unlock();
    };
    auto fillIndices = [](Q5IndexBuffer& ib, const std::vector<uint16_t>& data) {
        if (data.empty()) return;
        if (!ib.CreateIndexBuffer(int(data.size()), Q5IndexBuffer::kFormatIndex16, eIBUsage_Static) || !ib.Lock())
            return;
        for (int i = 0; i < int(data.size()); ++i) ib.SetIndexValue(i, data[i]);
        ib.Unlock();
    };
    fill(mGlyphPositions, g.mPositions, 3, 1);
    fill(mGlyphUVs, g.mUVs, 2, 3);
    fillIndices(mGlyphIndices, g.mIndices);
    if (!g.mBackgroundPositions.empty()) {
        fill(mBackgroundPositions, g.mBackgroundPositions, 3, 1);
        fill(mBackgroundUVs, std::vector<float>(24, 0.0f), 2, 3);
        fillIndices(mBackgroundIndices, g.mBackgroundIndices);
    }
    // Later draws bind their own buffers; nothing is left bound for client-memory draws.
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    RenderDevice::SetIndexBuffer(nullptr);
    return true;
}

void RenderObject_Text::PrepareToRender() {
    const int page = ComputeCurPage();
    if (mbDirty || page != mCurDisplayPage) CreateText();
}

void RenderObject_Text::Render(const RenderParameters& params) {
    if (!mbDraw) return;
    Font* font = GetFont();
    if (!font) return;
    if (!(mColor.a >= 0.000001f) && !(mFlags & eBackground)) return;
    if (!params.mPasses.TestPass(eRenderPassAlpha)) return;
    if (!GameWindow::smpGameWin) return;
    Agent* agent = mpAgent;
    if (!agent) return;
    Ptr<Camera> camera = agent->GetViewCamera();
    if (!camera) return;
    if (ComputeCurPage() != mCurDisplayPage || mbDirty) CreateText();
    const bool background = mFlags & eBackground;
    if (mText.empty() && !(background && (mMinWidth >= 0.000001f || mMinHeight >= 0.000001f))) return;
    UploadGeometry();

    // The anchor: the offset, moved to the agent's selectable box when aligned or confined.
    Vector3 a = mOffset;
    if (Selectable* sel = Selectable::GetSelectable(agent)) {
        const BoundingBox& B = sel->mBoundingBox;
        const Vector3 centre = B.Center(), half = B.Extents();
        if (mFlags & eVerticalMask) {
            a.y += centre.y;
            if (mFlags & TextAlignmentType::eTop) a.y += half.y;
            else if (mFlags & TextAlignmentType::eBottom) a.y -= half.y;
        }
        if (mFlags & eConfine) {
            a.x += centre.x;
            a.z += centre.z;
            if (mFlags & TextAlignmentType::eLeftJustified) a.x -= half.x;
            else if (mFlags & TextAlignmentType::eRightJustified) a.x += half.x;
        }
    }
    const Vector3 world = agent->GetNode() ? a * agent->GetNode()->GetGlobalTransform() : a;
    Vector3 v = camera->WorldPosToViewportPos(world);
    v.y = 1.0f - v.y;
    v.z = 1.0f;
    if (mFlags & eConfine) {
        const float dx = GetTextXDim() * 0.001f, dy = GetTextYDim() * 0.001f * 0.5f;
        auto clamp = [](float value, float lo, float hi) { return value <= lo ? lo : value >= hi ? hi : value; };
        if (mFlags & TextAlignmentType::eLeftJustified) v.x = clamp(v.x, 0.025f, 0.975f - dx);
        else if (mFlags & TextAlignmentType::eCentered) v.x = clamp(v.x, dx * 0.5f + 0.025f, 0.975f - dx * 0.5f);
        else v.x = clamp(v.x, dx + 0.025f, 0.975f);
        v.y = clamp(v.y, dy + 0.025f, 0.975f - dy);
    }

    CRect rect;
    if (RenderDevice::sbForceAspectRatio) rect = RenderDevice::GetCurrentLogicalViewport();
    else if (!GetRenderServices().mDevice.mGetGameWindowRect(rect)) return;
    if (rect.Width() <= 0 || rect.Height() <= 0 || mRefScreenSize.y == 0.0f) return;
    const float aspect = float(rect.Width()) / float(rect.Height());
    const float RW = mRefScreenSize.x, RH = mRefScreenSize.y;
    const float OW = RW * (aspect / (RW / RH));

    Matrix4 projection;
    float depth = 0.0f;
    if (mbWorldSpaceZ) {
        MatrixOrthographicOffCenterLH(&projection, 0.0f, OW, 0.0f, RH, camera->mNearClip, camera->mFarClip);
        projection.m[2][2] = 1.0f;
        projection.m[3][2] = 0.0f;
        const Vector4 clip =
            Vector4(world.x, world.y, world.z, 1.0f) * camera->GetViewMatrix() * camera->GetProjectionMatrix();
        depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
    } else {
        MatrixOrthographicOffCenterLH(&projection, 0.0f, OW, 0.0f, RH, 0.0f, 100.0f);
    }
    const float z = mbWorldSpaceZ ? depth - 1.0f : 0.0f;

    Q5OverlayDraw base;
    base.mpObject = static_cast<const RenderObjectInterface*>(this);
    base.mProjection = projection;
    base.mBlendMode = RenderDevice::kBlendAlpha;
    base.mbDepthTest = true;
    base.mPrimitive = 4;

    if (background) {
        Q5OverlayDraw d = base;
        d.mpTexture = RenderDevice::mpWhiteTx;
        d.mColor = mBackgroundColor;
        d.mPosition = Vector3(v.x * OW, v.y * RH, z);
        d.mScale = mScaleNonProportional * mScale;
        if (mbWorldSpaceZ) d.mScale.z = 1.0f;
        d.mpPositions = &mBackgroundPositions;
        d.mpUVs = &mBackgroundUVs;
        d.mpIndices = &mBackgroundIndices;
        d.mMinIndex = 0;
        d.mMaxIndex = 11;
        d.mStart = 0;
        d.mNumPrimitives = 14;
        Above().mSubmit(d, params);
    }
    if (mText.empty()) return;
    const int ps = mPageStarts[mCurDisplayPage], pe = mPageStarts[mCurDisplayPage + 1];
    const float len = TextLength();
    int count = pe - ps;
    const float p = GetPercentToDisplay();
    if (p < 1.0f) {
        const float span = float(pe) / len - float(ps) / len;
        // An empty page reveals nothing (and divides by nothing).
        const float shown = span > 0.0f ? float(count) * ((p - float(ps) / len) / span * mPlaybackSpeed) : 0.0f;
        const float whole = std::isfinite(shown) ? std::floor(shown) : 0.0f;
        count = std::min(count, whole <= 0.0f ? 0 : whole >= float(count) ? count : int(whole));
    }
    const int passes = (mFlags & eShadow) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool shadow = passes == 2 && pass == 0;
        int start = 0;
        for (int k = 0; k < kMaxFontPages; ++k) {
            const int end = mGeometry.mTexturePageIndexEnd[k];
            if (end <= start) continue;
            const int tris = std::min(2 * count, (end - start) / 3);
            if (tris > 0 && count > 0) {
                Q5OverlayDraw d = base;
                float vx = v.x, vy = v.y;
                if (shadow) {
                    d.mColor = Color(mShadowColor.r, mShadowColor.g, mShadowColor.b, mShadowColor.a * mColor.a);
                    vx += mShadowHeight / OW;
                    vy -= mShadowHeight / RH;
                } else {
                    d.mColor = mColor;
                }
                d.mPosition = Vector3(vx * OW, vy * RH, z);
                d.mScale = mScaleNonProportional * (mScale * font->mFontScale);
                if (mbWorldSpaceZ) d.mScale.z = 1.0f;
                d.mpTexture = font->GetTexturePage(k);
                d.mpPositions = &mGlyphPositions;
                d.mpUVs = &mGlyphUVs;
                d.mpIndices = &mGlyphIndices;
                d.mMinIndex = 0;
                d.mMaxIndex = mGlyphVertexCount - 1;
                d.mStart = start;
                d.mNumPrimitives = tris;
                Above().mSubmit(d, params);
            }
            start = end;
        }
    }
}
