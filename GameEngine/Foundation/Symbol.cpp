// Symbol construction and the optional debug dictionary.
#include "Foundation/Symbol.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Foundation/CRC.h"

const Symbol Symbol::EmptySymbol;

namespace {
std::atomic<bool> sgKeepDebugStrings{false};

struct DebugDictionary {
    std::mutex lock;
    std::unordered_map<uint64_t, String> names;
};
DebugDictionary& Dictionary() {
    static DebugDictionary* d = new DebugDictionary();  // lives through static teardown
    return *d;
}
}  // namespace

Symbol::Symbol(const char* text)
    : mCrc64(text ? CRC64_LowerCase(0, text, std::strlen(text)) : 0) {
    if (text && sgKeepDebugStrings.load(std::memory_order_relaxed)) RegisterDebugString(mCrc64, text);
}

Symbol::Symbol(const String& text) : mCrc64(CRC64_LowerCase(0, text.data(), text.size())) {
    if (sgKeepDebugStrings.load(std::memory_order_relaxed)) RegisterDebugString(mCrc64, text);
}

Symbol& Symbol::Concat(const char* text) {
    if (!text) return *this;
    String before = sgKeepDebugStrings.load(std::memory_order_relaxed) ? GetToolString() : String();
    mCrc64 = CRC64_LowerCase(mCrc64, text, std::strlen(text));
    if (sgKeepDebugStrings.load(std::memory_order_relaxed) && (!before.empty() || mCrc64 != 0))
        RegisterDebugString(mCrc64, before + text);
    return *this;
}

String Symbol::GetToolString() const {
    if (mCrc64 == 0) return String();
    DebugDictionary& d = Dictionary();
    std::lock_guard<std::mutex> g(d.lock);
    auto it = d.names.find(mCrc64);
    return it == d.names.end() ? String() : it->second;
}

// Answers of the dictionary kept per thread, so that writing the same symbols
// over and over takes no lock. A text, once known, never changes; an unknown
// one holds until the dictionary next learns a text.
namespace {
// 64 bits: the count never wraps back to 0, which means "nothing learned".
std::atomic<uint64_t> sgDictionaryGeneration{0};
struct CachedText {
    uint64_t      crc = 0;
    const String* text = nullptr;
    uint64_t      generation = 0;
};
constexpr uint32_t kCachedTexts = 64;
thread_local CachedText tCachedTexts[kCachedTexts];
}  // namespace

std::string_view Symbol::GetToolStringView() const {
    if (mCrc64 == 0) return {};
    const uint64_t generation = sgDictionaryGeneration.load(std::memory_order_acquire);
    if (generation == 0) return {};   // no text was ever learned
    CachedText& c = tCachedTexts[(mCrc64 * 0x9E3779B97F4A7C15ull) >> 58];
    if (c.crc == mCrc64 && (c.text || c.generation == generation))
        return c.text ? std::string_view(*c.text) : std::string_view();
    DebugDictionary& d = Dictionary();
    std::lock_guard<std::mutex> g(d.lock);
    auto it = d.names.find(mCrc64);
    c = {mCrc64, it == d.names.end() ? nullptr : &it->second, generation};
    return c.text ? std::string_view(*c.text) : std::string_view();
}

void Symbol::SetKeepDebugStrings(bool keep) { sgKeepDebugStrings.store(keep); }
bool Symbol::KeepsDebugStrings() { return sgKeepDebugStrings.load(); }

void Symbol::RegisterDebugString(uint64_t crc, const String& text) {
    if (crc == 0) return;
    DebugDictionary& d = Dictionary();
    std::lock_guard<std::mutex> g(d.lock);
    if (d.names.emplace(crc, text).second) sgDictionaryGeneration.fetch_add(1, std::memory_order_release);
}
