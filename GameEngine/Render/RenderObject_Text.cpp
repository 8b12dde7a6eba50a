// The text object's keys and setters, its measures, its pages and lines, and
// the reveal fraction. Every measure scans the text from the byte it is given;
// only the page starts are kept.
#include "Render/RenderObject_Text.h"

#include <algorithm>
#include <cmath>

#include "Containers/DCArray.h"
#include "Foundation/CRC.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/GPool.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"
#include "Render/RenderServices.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"

// What this file needs of the layers above it.
static RenderObject_Text::Services& Above() { return GetRenderServices().mText; }

bool RenderObject_Text::msbRenderEmptyChars = false;
uint64_t RenderObject_Text::smRebuildCount = 0;

namespace {

const Font::GlyphInfo kNoGlyph = [] {
    Font::GlyphInfo g;
    g.mWidth = 0.0f;
    g.mHeight = 0.0f;
    return g;
}();

// One key's binding: calls the setter with the key's value, and refuses (with
// a line on the console) a value whose type is not the key's.
class TextKeyBinding : public FunctionBase {
public:
    using Apply = void (*)(RenderObject_Text&, void* value);

    TextKeyBinding(RenderObject_Text* obj, const char* key, MetaClassDescription* type, const char* typeName,
                   Apply apply)
        : mpObj(obj), mpKey(key), mpType(type), mpTypeName(typeName), mApply(apply) {}

    // Bindings are records of the callback pools, like every key callback ("Method1").
    static void* operator new(size_t size) { return GPoolForSize<sizeof(TextKeyBinding)>::Get()->Alloc(int(size), "Method1"); }
    static void operator delete(void* p) {
        if (p) GPoolForSize<sizeof(TextKeyBinding)>::Get()->Free(p);
    }

    void* GetMethodObj() const override { return mpObj; }
    unsigned long GetID() const override {
        const void* parts[2] = {mpObj, mpKey};
        return CRC32(0, reinterpret_cast<const char*>(parts), sizeof parts);
    }
    MetaClassDescription* GetArg1MetaClassDescription() const override { return mpType; }
    void ResetMethodObjectPointer() override { mpObj = nullptr; }

    void Call(void* arg, MetaClassDescription* type) override {
        if (!mpObj || !arg) return;
        const bool accepted = mpType ? type == mpType
                                     : type && type->mpTypeInfoName && String(type->mpTypeInfoName) == mpTypeName;
        if (!accepted) {
            ConsoleMessage(0) << "RenderObject_Text: the value of \"" << mpKey << "\" is a \""
                              << (type ? type->GetToolDescriptionName() : String("nothing")) << "\", not a \""
                              << (mpType ? mpType->GetToolDescriptionName() : String(mpTypeName)) << "\"\n";
            return;
        }
        mApply(*mpObj, arg);
    }
    using FunctionBase::Call;

private:
    RenderObject_Text*    mpObj;
    const char*           mpKey;
    MetaClassDescription* mpType;
    const char*           mpTypeName;
    Apply                 mApply;
};

template <class T>
MetaClassDescription* DescOf() { return MetaClassDescription_Typed<T>::GetMetaClassDescription(); }

struct KeyBinding {
    const char*           mpKey;
    MetaClassDescription* (*mpType)();
    const char*           mpTypeName;   // for values of types the layers above define
    TextKeyBinding::Apply mApply;
};

#define TEXT_KEY(key, T, call) \
    {key, &DescOf<T>, nullptr, [](RenderObject_Text& o, void* v) { o.call(*static_cast<T*>(v)); }}
#define TEXT_HANDLE_KEY(key, typeName, call) \
    {key, nullptr, typeName, [](RenderObject_Text& o, void* v) { o.call(*static_cast<HandleBase*>(v)); }}

// In the order they are registered.
const KeyBinding kKeys[] = {
    TEXT_KEY("Text Color", Color, SetColor),
    TEXT_KEY("Text Font", Handle<Font>, SetFont),
    TEXT_KEY("Text Scale", float, SetScale),
    TEXT_KEY("Non-Proportional Text Scale", Vector3, SetScaleNonProportional),
    TEXT_KEY("Text Kerning", float, SetKerning),
    TEXT_KEY("Text Leading", float, SetLeading),
    TEXT_KEY("Text String", String, SetText),
    TEXT_KEY("Text Alignment Horizontal", TextAlignmentType, SetHorizontalAlignment),
    TEXT_KEY("Text Alignment Vertical", TextAlignmentType, SetVerticalAlignment),
    TEXT_KEY("Text Background", bool, EnableBackground),
    TEXT_KEY("Text Background Color", Color, SetBackgroundColor),
    TEXT_KEY("Text Shadow Color", Color, SetShadowColor),
    TEXT_KEY("Text Shadow Height", float, SetShadowHeight),
    TEXT_KEY("Text Width", float, SetWidth),
    TEXT_KEY("Text Min Width", float, SetMinWidth),
    TEXT_KEY("Text Min Height", float, SetMinHeight),
    TEXT_KEY("Text Extrude X", float, SetExtrudeX),
    TEXT_KEY("Text Extrude Y", float, SetExtrudeY),
    TEXT_KEY("Text Offset", Vector3, SetOffset),
    TEXT_KEY("Text Confine", bool, EnableConfine),
    TEXT_KEY("Text Reference Screen Size", Vector2, SetRefScreenSize),
    TEXT_KEY("Text Max Lines To Display", int, SetMaxLinesToDisplay),
    TEXT_KEY("Text Playback Speed", float, SetPlaybackSpeed),
    TEXT_KEY("Text Percent To Display", float, SetPercentToDisplay),
    TEXT_KEY("Text Render Layer", int, SetRenderLayerKey),
    TEXT_HANDLE_KEY("Text Dialog File", "Handle<DialogResource>", SetDialogFile),
    TEXT_KEY("Text Dialog Text Resource", String, SetDialogTextResource),
    TEXT_HANDLE_KEY("Text Dialog 2.0 File", "Handle<Dlg>", SetDlgFile),
    TEXT_KEY("Text Dialog 2.0 Node Name", String, SetDlgNodeName),
    TEXT_KEY("Text World Space Z", bool, SetWorldSpaceZ),
};

#undef TEXT_KEY
#undef TEXT_HANDLE_KEY

// Sets a field the layout depends on; the text is laid out again only when
// it changes.
template <class T, class V>
void SetLaidOut(T& field, const V& v, bool& dirty) {
    if (v == field) return;
    field = v;
    dirty = true;
}

}  // namespace

// ---- Type

void RenderObject_Text::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    // The flag word is kept as a plain word; described as the registered Flags, which is one.
    static_assert(sizeof(::Flags) == sizeof(uint32_t) && std::is_standard_layout_v<::Flags>);
    MetaAddMember<::Flags>(pDesc, "mFlags", MetaMemberOffset<RenderObject_Text, uint32_t>(&RenderObject_Text::mFlags));
    META_MEMBER(pDesc, RenderObject_Text, mpAgent);
    META_MEMBER(pDesc, RenderObject_Text, mhFont);
    META_MEMBER(pDesc, RenderObject_Text, mbDraw);
    META_MEMBER(pDesc, RenderObject_Text, mText);
    META_MEMBER(pDesc, RenderObject_Text, mScale);
    META_MEMBER(pDesc, RenderObject_Text, mScaleNonProportional);
    META_MEMBER(pDesc, RenderObject_Text, mColor);
    META_MEMBER(pDesc, RenderObject_Text, mShadowColor);
    META_MEMBER(pDesc, RenderObject_Text, mbWorldSpaceZ);
}

// ---- Life cycle

RenderObject_Text::RenderObject_Text(Scene* scene) : RenderObjectInterface(scene) {
    mGlyphPositions.AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
    mGlyphUVs.AddVertexComponent(eVertexStream_UV0, 0, 2, eVCT_Float);
    mBackgroundPositions.AddVertexComponent(eVertexStream_Position, 0, 3, eVCT_Float);
    mBackgroundUVs.AddVertexComponent(eVertexStream_UV0, 0, 2, eVCT_Float);
}

RenderObject_Text::~RenderObject_Text() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    SetPlaybackController(nullptr);
}

void RenderObject_Text::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    // An agent set up again keeps its one text object.
    if (agent->GetNode()->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false)) return;
    RenderObject_Text* text = new RenderObject_Text(agent->GetScene());
    text->SetAgent(agent);
    agent->GetNode()->AddObjData(text, Symbol::EmptySymbol);
}

void RenderObject_Text::SetAgent(Ptr<Agent> agent) {
    if (mpAgent)
        if (PropertySet* old = mpAgent->GetPropertySet()) old->RemoveAllCallbacks(this);
    RenderObjectInterface::SetAgent(agent);
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    for (const KeyBinding& k : kKeys)
        props->AddCallback(Symbol(k.mpKey),
                           new TextKeyBinding(this, k.mpKey, k.mpType ? k.mpType() : nullptr, k.mpTypeName, k.mApply));
    props->CallAllCallbacks(this);
}

// ---- Setters

void RenderObject_Text::SetColor(const Color& c) {
    SetLaidOut(mColor, c, mbDirty);
}

void RenderObject_Text::SetFont(const Handle<Font>& font) {
    if (font.GetHandleObjectInfo() == mhFont.GetHandleObjectInfo()) return;
    mhFont = font;
    mbDirty = true;
}

void RenderObject_Text::SetKerning(float k) {
    SetLaidOut(mKerning, k, mbDirty);
}

void RenderObject_Text::SetLeading(float l) {
    SetLaidOut(mLeading, l, mbDirty);
}

void RenderObject_Text::SetText(const String& text) {
    if (text == mText) return;
    mText = text;
    mCurDisplayPage = 0;
    mbDirty = true;
}

void RenderObject_Text::SetHorizontalAlignment(const TextAlignmentType& a) {
    const uint32_t v = uint32_t(a.mAlignmentType);
    if (v == (mFlags & eHorizontalMask)) return;
    mFlags = (mFlags & ~uint32_t(eHorizontalMask)) | v;
    mbDirty = true;
}

void RenderObject_Text::SetVerticalAlignment(const TextAlignmentType& a) {
    const uint32_t v = uint32_t(a.mAlignmentType);
    if (v == (mFlags & eVerticalMask)) return;
    mFlags = (mFlags & ~uint32_t(eVerticalMask)) | v;
    mbDirty = true;
}

void RenderObject_Text::EnableBackground(bool on) {
    if (on == ((mFlags & eBackground) != 0)) return;
    mFlags = on ? mFlags | eBackground : mFlags & ~uint32_t(eBackground);
    mbDirty = true;
}

void RenderObject_Text::SetBackgroundColor(const Color& c) {
    SetLaidOut(mBackgroundColor, c, mbDirty);
}

void RenderObject_Text::SetShadowColor(const Color& c) {
    SetLaidOut(mShadowColor, c, mbDirty);
}

void RenderObject_Text::SetShadowHeight(float h) {
    mShadowHeight = h;
    mFlags = h >= 0.1f ? mFlags | eShadow : mFlags & ~uint32_t(eShadow);
}

void RenderObject_Text::SetWidth(float w) {
    mWrapWidth = w * 100.0f;
    mFlags = mWrapWidth > 10.0f ? mFlags | eWordWrap : mFlags & ~uint32_t(eWordWrap);
    mbDirty = true;
}

void RenderObject_Text::SetMinWidth(float w) {
    mMinWidth = w * 100.0f;
    mbDirty = true;
}

void RenderObject_Text::SetMinHeight(float h) {
    mMinHeight = h * 100.0f;
    mbDirty = true;
}

void RenderObject_Text::SetExtrudeX(float x) {
    const float v = x < 0.0f ? 0.0f : x;
    SetLaidOut(mExtrudeX, v, mbDirty);
}

void RenderObject_Text::SetExtrudeY(float y) {
    const float v = y < 0.0f ? 0.0f : y;
    SetLaidOut(mExtrudeY, v, mbDirty);
}

void RenderObject_Text::EnableConfine(bool on) {
    mFlags = on ? mFlags | eConfine : mFlags & ~uint32_t(eConfine);
}

void RenderObject_Text::SetMaxLinesToDisplay(int n) {
    mMaxLinesToDisplay = n;
    mbDirty = true;
}

void RenderObject_Text::SetDialogFile(const HandleBase& h) {
    if (h.GetHandleObjectInfo() == mhDialogFile.GetHandleObjectInfo()) return;
    mhDialogFile = h;
    mbDirty = true;
}

void RenderObject_Text::SetDialogTextResource(const String& s) {
    SetLaidOut(mDialogTextResource, s, mbDirty);
}

void RenderObject_Text::SetDlgFile(const HandleBase& h) {
    if (h.GetHandleObjectInfo() == mhDlgFile.GetHandleObjectInfo()) return;
    mhDlgFile = h;
    mbDirty = true;
}

void RenderObject_Text::SetDlgNodeName(const String& s) {
    SetLaidOut(mDlgNodeName, s, mbDirty);
}

// ---- Measures

Font* RenderObject_Text::GetFont() const { return mhFont.HasObject() ? mhFont.GetObject() : nullptr; }

const Font::GlyphInfo& RenderObject_Text::Glyph(const Font& font, unsigned char c) const {
    const Font::GlyphInfo* g = font.GetGlyphInfo(c);
    return g ? *g : kNoGlyph;
}

float RenderObject_Text::GetLineHeight() const {
    const Font* font = GetFont();
    return font ? font->mHeight * mLeading : 0.0f;
}

float RenderObject_Text::GetWidth() const {
    const Font* font = GetFont();
    if (!font) return 0.0f;
    return font->mFontScale != 0.0f ? mWrapWidth / font->mFontScale : mWrapWidth;
}

float RenderObject_Text::GetNextWordWidth(int i) const {
    const Font* font = GetFont();
    if (!font || i < 0) return 0.0f;
    const int n = int(mText.size());
    float s = 0.0f;
    int j = i;
    for (; j < n && mText[j] == ' '; ++j) s += Glyph(*font, ' ').mWidth * mKerning;
    for (; j < n; ++j) {
        const unsigned char c = mText[j];
        if (IsEndOfWord(c)) break;
        s += Glyph(*font, c).mWidth * mKerning;
    }
    return s;
}

float RenderObject_Text::GetTextXDimInternal(int i) const {
    const Font* font = GetFont();
    if (!font || i < 0) return 0.0f;
    const bool wrap = mFlags & eWordWrap;
    const float W = GetWidth();
    const int n = int(mText.size());
    float s = 0.0f;
    for (int j = i; j < n; ++j) {
        const unsigned char c = mText[j];
        if (wrap && IsEndOfWord(c) && s + GetNextWordWidth(j) > W) break;
        if (IsLineBreak(c)) break;
        s += Glyph(*font, c).mWidth * mKerning * (c == '\t' ? 2.0f : 1.0f);
    }
    return s;
}

float RenderObject_Text::GetTextXDim(const String& text) {
    const String kept = mText;
    mText = text;
    const float w = GetTextXDim();
    mText = kept;
    return w;
}

float RenderObject_Text::GetXOffset(int i) const {
    if (mFlags & TextAlignmentType::eLeftJustified) return 0.0f;
    const float d = GetTextXDimInternal(i);
    return (mFlags & TextAlignmentType::eCentered) ? -d * 0.5f : -d;
}

float RenderObject_Text::GetTextYDim() const {
    const Font* font = GetFont();
    if (!font) return 0.0f;
    const bool wrap = mFlags & eWordWrap;
    const float W = GetWidth();
    const int n = int(mText.size());
    int breaks = 0;
    float s = 0.0f;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = mText[i];
        bool brk = false;
        if (wrap) {
            if (IsEndOfWord(c) && s + GetNextWordWidth(i) > W) {
                brk = true;
            } else {
                s += Glyph(*font, c).mWidth * mKerning * (c == '\t' ? 2.0f : 1.0f);
                brk = IsLineBreak(c);
            }
        } else {
            brk = IsLineBreak(c);
        }
        if (!brk) continue;
        if (breaks == mMaxLinesToDisplay - 1) break;
        ++breaks;
        s = 0.0f;
    }
    return float(breaks - 1) * font->mHeight;
}

float RenderObject_Text::GetYOffset() const {
    const Font* font = GetFont();
    if (!font) return 0.0f;
    if (mFlags & TextAlignmentType::eTop) return -font->mHeight;
    if (mFlags & TextAlignmentType::eBottom) return GetTextYDim() + font->mHeight;
    return GetTextYDim() * 0.5f;
}

float RenderObject_Text::GetTextYDim(const String& text) {
    const String kept = mText;
    mText = text;
    const float h = GetTextYDim();
    mText = kept;
    return h;
}

// ---- Layout

bool RenderObject_Text::WrapBreaks(const Font&, float x, float nextWord, float width) const {
    if (mFlags & TextAlignmentType::eCentered) return 2.0f * x + nextWord > width;
    if (mFlags & TextAlignmentType::eRightJustified) return x + nextWord > 0.0f;
    return x + nextWord > width;
}

// Pages count lines by the line measure (the text's own width from the line's
// start, whatever the alignment), as the vertical extent does. A word wider
// than the wrap width also breaks where it leaves it, as the layout does.
void RenderObject_Text::ComputePages() {
    mPageStarts.clear();
    mPageStarts.push_back(0);
    const Font* font = GetFont();
    const int n = int(mText.size());
    const bool wrap = font && (mFlags & eWordWrap);
    const float W = GetWidth();
    int lines = 0;
    float s = 0.0f;
    auto lineEnds = [&](int next) {
        if (++lines == mMaxLinesToDisplay) {
            mPageStarts.push_back(next);
            lines = 0;
        }
        s = 0.0f;
    };
    int i = 0;
    while (i < n) {
        const unsigned char c = mText[i];
        if (wrap && IsEndOfWord(c) && s + GetNextWordWidth(i) > W) {
            // The wrap takes the byte and the spaces right after it.
            while (i < n - 1 && mText[i + 1] == ' ') ++i;
            lineEnds(i + 1);
            ++i;
            continue;
        }
        if (wrap && !IsEndOfWord(c) && s > W) lineEnds(i);
        if (wrap) s += Glyph(*font, c).mWidth * mKerning * (c == '\t' ? 2.0f : 1.0f);
        if (IsLineBreak(c)) lineEnds(i + 1);
        ++i;
    }
    mPageStarts.push_back(n);
}

int RenderObject_Text::GetLines(DCArray<String>* out, const String& text) {
    const String kept = mText;
    const bool replaced = !text.empty();
    if (replaced) mText = text;
    int lines = 1;
    const Font* font = GetFont();
    if (font) {
        const bool wrap = mFlags & eWordWrap;
        const float W = GetWidth();
        const int n = int(mText.size());
        String line;
        float x = GetXOffset(0);
        int i = 0;
        int rebreak = -1;   // a non-space break byte met again does not break twice (negative widths)
        while (i < n) {
            const unsigned char c = mText[i];
            if (out) line.push_back(char(c));
            if (wrap && IsEndOfWord(c) && i != rebreak && WrapBreaks(*font, x, GetNextWordWidth(i), W)) {
                int k = i;
                if (c == ' ')
                    while (k < n && mText[k] == ' ') ++k;
                else
                    rebreak = i;
                if (lines == mMaxLinesToDisplay - 1) break;
                // A non-space break byte is met again as the first byte of the next line.
                if (out) out->Push_Back(line);
                line.clear();
                i = k;
                x = GetXOffset(i);
                ++lines;
                continue;
            }
            if (wrap && !IsEndOfWord(c) && x > W) {
                if (lines == mMaxLinesToDisplay - 1) break;
                // The line string already holds the byte that begins the next line.
                if (out) out->Push_Back(line);
                line.clear();
                x = GetXOffset(i);
                ++lines;
            }
            if (IsLineBreak(c)) {
                if (out) out->Push_Back(line);
                line.clear();
                ++i;
                x = GetXOffset(i);
                ++lines;
                continue;
            }
            if (c == '\t') {
                x += 2.0f * Glyph(*font, ' ').mWidth;
            } else {
                const Font::GlyphInfo& g = Glyph(*font, c);
                if (g.mWidth > 0.0f || msbRenderEmptyChars) x += g.mWidth * mKerning;
            }
            ++i;
        }
        if (out) out->Push_Back(line);
    } else if (out) {
        out->Push_Back(String());
    }
    if (replaced) mText = kept;
    return lines;
}

// ---- Pages and reveal

void RenderObject_Text::SetPlaybackController(PlaybackController* controller) {
    if (controller == mpPlaybackController) return;
    if (controller) Above().mModifyControllerRefCount(controller, 1);
    PlaybackController* old = mpPlaybackController;
    mpPlaybackController = controller;
    if (old) Above().mModifyControllerRefCount(old, -1);
}

void RenderObject_Text::SetCurDisplayPage(int page) {
    if (mPageStarts.empty()) return;
    const int pages = int(mPageStarts.size()) - 1;
    if (page == mCurDisplayPage || page < 0 || page > pages - 1) return;
    mCurDisplayPage = page;
    mbDirty = true;
}

float RenderObject_Text::GetPercentToDisplay() const {
    if (mPercentToDisplay < 1.0f) return mPercentToDisplay;
    if (mpPlaybackController) {
        const float length = Above().mGetControllerLength(mpPlaybackController);
        if (length > 0.75f) {
            const float p = Above().mGetControllerTime(mpPlaybackController) / (length - 0.75f);
            if (!(p > 0.0f)) return 0.0f;
            return p >= 1.0f ? 1.0f : p;
        }
    }
    return 1.0f;
}

int RenderObject_Text::ComputeCurPage() {
    if (mPageStarts.empty()) ComputePages();
    const int n = int(mPageStarts.size());
    // An empty text has one page; its starts give no fractions to compare.
    if (mText.empty()) return 0;
    const float p = GetPercentToDisplay();
    const float len = TextLength();
    int i = 0;
    while (i < n && !(p < float(mPageStarts[i]) / len)) ++i;
    return std::max(0, std::min(i - 1, n - 2));
}

int RenderObject_Text::GetNumPages() {
    if (mPageStarts.empty() || mbDirty) ComputePages();
    return int(mPageStarts.size()) - 1;
}

bool RenderObject_Text::AdvanceDisplayPage() {
    if (!mpPlaybackController) return false;
    if (mPageStarts.empty() || mbDirty) ComputePages();
    float f = 1.0f;
    const int next = mCurDisplayPage + 1;
    if (next >= 0 && next < int(mPageStarts.size()) && !mText.empty()) f = float(mPageStarts[next]) / TextLength();
    const float length = Above().mGetControllerLength(mpPlaybackController);
    const float d = f * length - Above().mGetControllerTime(mpPlaybackController);
    Above().mAdvanceControllerTopParent(mpPlaybackController, d);
    return true;
}
