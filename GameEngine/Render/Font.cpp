// Fonts: glyph lookup with its glyph-0 stand-in, the texture pages built in
// place for the count a file gives, and the file reader, which refuses a cut
// or damaged file instead of keeping a half-read font.
#include "Render/Font.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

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
    mpTexturePages.reset();
    mNumTexturePages = 0;
    if (count <= 0) return;
    mpTexturePages.reset(new Q5Texture[count]);
    mNumTexturePages = count;
}

namespace {

bool Refuse(Font& font, MetaStream& s, const char* what) {
    ConsoleMessage(0) << "Font::MetaOperation_Serialize: " << s.GetName() << ": " << what << "\n";
    font.mGlyphInfo.Clear();
    font.SetNumTexturePages(0);
    return false;
}

}  // namespace

MetaOpResult Font::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                           const MetaMemberDescription* pMember, void* pUserData) {
    Font& font = *static_cast<Font*>(pObj);
    MetaStream& s = *static_cast<MetaStream*>(pUserData);
    const bool reading = s.IsRead();
    if (reading) {
        font.mGlyphInfo.Clear();
        font.SetNumTexturePages(0);
    }
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) != eMetaOp_Succeed || s.GetErrorBits()) {
        if (reading) Refuse(font, s, "the font's members are cut short or damaged");
        return eMetaOp_Fail;
    }
    int count = font.mNumTexturePages;
    s.serialize_int(count);
    if (reading) {
        if (s.GetErrorBits()) return Refuse(font, s, "the texture page count is cut short"), eMetaOp_Fail;
        if (count < 0 || count > kMaxTexturePages)
            return Refuse(font, s, "the texture page count is unusable"), eMetaOp_Fail;
        font.SetNumTexturePages(count);
    }
    for (int i = 0; i < count; ++i)
        if (!PerformMetaSerialize(&s, &font.mpTexturePages[i]) || (reading && s.GetErrorBits())) {
            if (reading) Refuse(font, s, "a texture page cannot be read");
            return eMetaOp_Fail;
        }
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
}
