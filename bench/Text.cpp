// Laying out a wrapped text and building its glyph quads (one page, lines of
// about 50 characters) against a plain loop over the same bytes that sums
// their glyph advances, the least any layout reads. Side by side at 2,000
// characters (40 lines), 20,000 and 200,000; the rebuild should keep a
// constant ratio to the loop (linear growth). A frame with an unchanged text
// rebuilds nothing: the "rebuilds" counter of the redraw stays 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Render/Font.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderObject_Text.h"

namespace {

struct TextWorld {
    explicit TextWorld(int chars) {
        ConsoleBase::Get().SetEchoToStdErr(false);
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
        auto* font = new Font();
        font->mHeight = 20.0f;
        for (int i = 0; i < 256; ++i) {
            Font::GlyphInfo g;
            g.mGlyph = {0.0f, 1.0f, 0.0f, 1.0f};
            g.mWidth = 8.0f + float(i % 5);
            g.mHeight = 20.0f;
            font->mGlyphInfo.Push_Back(g);
        }
        font->SetNumTexturePages(1);
        mFont = Handle<Font>(mCache.AddCachedObject("bench.font", font));
        // Words of 3 to 9 letters.
        std::string text;
        for (int w = 0; int(text.size()) < chars; ++w) {
            text.append(size_t(3 + w % 7), char('a' + w % 26));
            text.push_back(' ');
        }
        text.resize(size_t(chars));
        mText = text;
        mpObject = std::make_unique<RenderObject_Text>(nullptr);
        mpObject->SetFont(mFont);
        mpObject->SetMaxLinesToDisplay(0);
        mpObject->SetWidth(5.0f);   // 500 units: about 50 characters a line
        mpObject->SetText(mText);
    }
    ObjCacheMgr mCache;
    Handle<Font> mFont;
    String mText;
    std::unique_ptr<RenderObject_Text> mpObject;
};

void BM_SumOfAdvances(benchmark::State& state) {
    TextWorld world(int(state.range(0)));
    const Font& font = *world.mFont.GetObject();
    for (auto _ : state) {
        float sum = 0.0f;
        for (unsigned char c : world.mText) sum += font.GetGlyphInfo(c)->mWidth;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LayoutAndGeometry(benchmark::State& state) {
    TextWorld world(int(state.range(0)));
    for (auto _ : state) {
        world.mpObject->CreateText();
        benchmark::DoNotOptimize(world.mpObject->GetGeometry().mPositions.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RedrawUnchanged(benchmark::State& state) {
    TextWorld world(int(state.range(0)));
    world.mpObject->CreateText();
    const uint64_t before = RenderObject_Text::smRebuildCount;
    for (auto _ : state) world.mpObject->PrepareToRender();
    state.counters["rebuilds"] = double(RenderObject_Text::smRebuildCount - before);
}

}  // namespace

BENCHMARK(BM_SumOfAdvances)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_LayoutAndGeometry)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(BM_RedrawUnchanged)->Arg(2000)->Arg(20000)->Arg(200000);
