// Fonts: glyph lookup with its glyph-0 stand-in, the texture pages, and the
// file reader (the seven members, the pages last), which refuses a cut or
// damaged file instead of keeping a half-read font.
#include "Render/Font.h"

#include <algorithm>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"

void Font::GlyphInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, GlyphInfo, mTexturePage);
    META_MEMBER(pDesc, GlyphInfo, mGlyph);
    META_MEMBER(pDesc, GlyphInfo, mWidth);
    META_MEMBER(pDesc, GlyphInfo, mHeight);
}

const Font::GlyphInfo* Font::GetGlyphInfo(int index) const {
    const int count = mGlyphInfo.GetSize();
    if (count == 0) return nullptr;
    if (index < 0 || index >= count) return &mGlyphInfo[0];
    const GlyphInfo& g = mGlyphInfo[index];
    return g.mGlyph.right - g.mGlyph.left == 0.0f ? &mGlyphInfo[0] : &g;
}

void Font::SetNumTexturePages(int count) {
    mTexturePages.Clear();
    if (count > 0) mTexturePages.AllocateElements(count);
}

namespace {

bool Refuse(Font& font, MetaStream& s, const char* what) {
    ConsoleMessage(0) << "Font::MetaOperation_Serialize: " << s.GetName() << ": " << what << "\n";
    font.mGlyphInfo.Clear();
    font.SetNumTexturePages(0);
    return false;
}

// Fonts the tools wrote before the pages were a member hold them after the
// members: a count and the textures.
bool StoresPagesAsMember(MetaStream& s, const MetaClassDescription* pDesc) {
    const SerializedVersionInfo* stored = s.GetStreamVersion(pDesc);
    return !stored || std::any_of(stored->mMembers.begin(), stored->mMembers.end(),
                                  [](const SerializedVersionInfo::MemberDesc& m) { return m.mName == "mTexturePages"; });
}

bool ReadTrailingPages(Font& font, MetaStream& s) {
    int count = 0;
    s.serialize_int(count);
    if (s.GetErrorBits()) return Refuse(font, s, "the texture page count is cut short");
    if (count < 0 || count > Font::kMaxTexturePages) return Refuse(font, s, "the texture page count is unusable");
    font.SetNumTexturePages(count);
    for (int i = 0; i < count; ++i)
        if (!PerformMetaSerialize(&s, font.GetTexturePage(i)) || s.GetErrorBits())
            return Refuse(font, s, "a texture page cannot be read");
    return true;
}

}  // namespace

MetaOpResult Font::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                           const MetaMemberDescription* pMember, void* pUserData) {
    Font& font = *static_cast<Font*>(pObj);
    MetaStream& s = *static_cast<MetaStream*>(pUserData);
    const bool reading = s.IsRead();
    const bool trailingPages = reading && !StoresPagesAsMember(s, pDesc);
    if (reading) {
        font.mGlyphInfo.Clear();
        font.SetNumTexturePages(0);
    }
    // Read below instead: not a member the file lacks.
    if (trailingPages) s.FirstReport(pDesc->GetToolDescriptionName() + "::mTexturePages");
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) != eMetaOp_Succeed || s.GetErrorBits()) {
        if (reading) Refuse(font, s, "the font's members are cut short or damaged");
        return eMetaOp_Fail;
    }
    if (trailingPages && !ReadTrailingPages(font, s)) return eMetaOp_Fail;
    if (reading && font.GetNumTexturePages() > kMaxTexturePages)
        return Refuse(font, s, "the texture page count is unusable"), eMetaOp_Fail;
    return eMetaOp_Succeed;
}

void Font::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "font";
    pDesc->mFlags |= MetaFlag_NotSavable;   // its pages are textures
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Font::MetaOperation_Serialize);
    META_MEMBER(pDesc, Font, mName);
    META_MEMBER(pDesc, Font, mbFiltered);
    META_MEMBER(pDesc, Font, mHeight);
    META_MEMBER(pDesc, Font, mWiiScale);
    META_MEMBER(pDesc, Font, mFontScale);
    META_MEMBER(pDesc, Font, mGlyphInfo);
    META_MEMBER(pDesc, Font, mTexturePages);
}
