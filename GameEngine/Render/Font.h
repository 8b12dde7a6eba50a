// The bitmap font resource ("*.font"): a glyph record for every byte value, a
// line height and scale, and the texture pages the glyphs are cut from.
#pragma once

#include "Containers/DCArray.h"
#include "Foundation/String.h"
#include "Foundation/TRect.h"
#include "ObjectModel/IntrinsicTypes.h"
#include "ObjectModel/MetaOperations.h"
#include "Render/Q5Texture.h"

class MetaClassDescription;

class Font {
public:
    struct GlyphInfo {
        int          mTexturePage = 0;
        TRect<float> mGlyph;
        float        mWidth = -1.0f;   // advance and quad width in font units
        float        mHeight = -1.0f;  // quad height

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    // More pages than this in a file are refused (the text object draws at most 4).
    static constexpr int kMaxTexturePages = 64;

    Font() = default;
    ~Font() = default;
    // Pages own GL names; a copy would share them.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The glyph for a byte value: glyph 0 stands in for an index past the table
    // and for a glyph whose rectangle has no width. Null only for a font without glyphs.
    const GlyphInfo* GetGlyphInfo(int index) const;

    int GetNumTexturePages() const { return mTexturePages.GetSize(); }
    // The page the text object draws with (the font owns it; drawing changes no member).
    Q5Texture* GetTexturePage(int i) const { return const_cast<Q5Texture*>(mTexturePages.DCArrayNM<Q5Texture>::GetElement(i)); }
    // Replaces the pages by count fresh textures.
    void SetNumTexturePages(int count);

    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                const MetaMemberDescription* pMember, void* pUserData);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String             mName;
    bool               mbFiltered = true;
    float              mHeight = 0.0f;
    float              mWiiScale = 0.5f;
    float              mFontScale = 1.0f;
    DCArray<GlyphInfo> mGlyphInfo;
    DCArray<Q5Texture> mTexturePages;   // held by value; a texture moves, it is never copied
};
