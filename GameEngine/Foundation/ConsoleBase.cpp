// Console: per-thread line assembly, then one locked write per line.
#include "Foundation/ConsoleBase.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Foundation/String.h"
#include "Foundation/Symbol.h"

ConsoleBase* ConsoleBase::pgCon = nullptr;
static bool sbQuietEcho = false;

// The levels a quiet echo leaves out.
static bool EchoLevel(int level) { return !sbQuietEcho || (level != 1 && level != 2); }

namespace {
// Each thread builds its own line, so jobs on workers never interleave text.
struct PendingLine {
    int         level = 0;
    std::string channel;
    std::string source;   // the sender's subsystem: shown for a line that names no channel
    std::string text;
};
thread_local PendingLine tlLine;
}

ConsoleBase::ConsoleBase() : mpListeners(new std::vector<Entry>()) {}

ConsoleBase::~ConsoleBase() {
    if (pgCon == this) pgCon = nullptr;
    delete mpListeners;
}

ConsoleBase& ConsoleBase::Get() {
    if (pgCon) return *pgCon;
    static ConsoleBase* sFallback = new ConsoleBase();  // never destroyed: usable in static teardown
    return *sFallback;
}

ConsoleBase& ConsoleBase::SetLevel(int level) {
    tlLine.level = level;
    tlLine.channel.clear();
    tlLine.source.clear();
    return *this;
}

ConsoleBase& ConsoleBase::SetChannel(const char* channel) {
    tlLine.channel = channel ? channel : "";
    return *this;
}

int ConsoleBase::AddListener(Listener l) {
    std::lock_guard<std::mutex> g(mLock);
    int id = mNextListenerId++;
    mpListeners->push_back({id, std::move(l)});
    return id;
}

void ConsoleBase::RemoveListener(int id) {
    std::lock_guard<std::mutex> g(mLock);
    for (size_t i = 0; i < mpListeners->size(); ++i) {
        if ((*mpListeners)[i].id == id) {
            mpListeners->erase(mpListeners->begin() + (long)i);
            return;
        }
    }
}

void ConsoleBase::Append(const char* text, size_t len) {
    if (!mbEnabled) return;
    PendingLine& pl = tlLine;
    // Whole runs between new lines at a time.
    while (len > 0) {
        const char* newline = static_cast<const char*>(std::memchr(text, '\n', len));
        if (!newline) {
            pl.text.append(text, len);
            return;
        }
        pl.text.append(text, size_t(newline - text));
        Emit(pl.level, pl.channel, pl.text);
        pl.text.clear();
        len -= size_t(newline - text) + 1;
        text = newline + 1;
    }
}

void ConsoleBase::WriteLine(int level, std::string_view head, std::string_view text, const char* where) {
    PendingLine& pl = tlLine;
    pl.level = level;
    pl.channel.clear();
    pl.source.assign(DefaultChannel(where));
    if (!mbEnabled) return;
    auto hasNewLine = [](std::string_view s) { return !s.empty() && std::memchr(s.data(), '\n', s.size()); };
    if (hasNewLine(head) || hasNewLine(text)) {
        Append(head.data(), head.size());
        Append(text.data(), text.size());
        Append("\n", 1);
        return;
    }
    pl.text.append(head.data(), head.size()).append(text.data(), text.size());
    Emit(pl.level, pl.channel, pl.text);
    pl.text.clear();
}

void ConsoleBase::WriteLines(int level, std::string_view head, std::span<const std::string_view> texts,
                             const char* where) {
    // No lines: the pending line keeps its level and channel, as writing none one at a time would.
    if (texts.empty()) return;
    PendingLine& pl = tlLine;
    pl.level = level;
    pl.channel.clear();
    pl.source.assign(DefaultChannel(where));
    if (!mbEnabled) return;
    auto hasNewLine = [](std::string_view s) { return !s.empty() && std::memchr(s.data(), '\n', s.size()); };
    const bool headBreaks = hasNewLine(head);
    thread_local std::string tlRun;
    thread_local std::vector<size_t> tlEnds;
    for (size_t i = 0; i < texts.size();) {
        if (headBreaks || hasNewLine(texts[i])) {
            WriteLine(level, head, texts[i++], where);
            continue;
        }
        // A run of lines without new lines in them: one hand-out.
        tlRun.clear();
        tlEnds.clear();
        for (; i < texts.size() && !hasNewLine(texts[i]); ++i) {
            tlRun.append(pl.text).append(head.data(), head.size()).append(texts[i].data(), texts[i].size());
            pl.text.clear();
            tlEnds.push_back(tlRun.size());
        }
        EmitLines(level, pl.channel, tlRun, tlEnds);
    }
}

void ConsoleBase::EmitLines(int level, const std::string& channel, const std::string& text,
                            const std::vector<size_t>& ends) {
    std::vector<Entry> listeners;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mbEchoStdErr && EchoLevel(level)) {
            size_t start = 0;
            for (size_t end : ends) {
                // As Emit prints a line: up to its first NUL.
                const char* nul = static_cast<const char*>(std::memchr(text.data() + start, '\0', end - start));
                const int len = int(nul ? size_t(nul - (text.data() + start)) : end - start);
                const std::string& shown = channel.empty() ? tlLine.source : channel;
                if (shown.empty())
                    std::fprintf(stderr, "%.*s\n", len, text.data() + start);
                else
                    std::fprintf(stderr, "[%s] %.*s\n", shown.c_str(), len, text.data() + start);
                start = end;
            }
        }
        listeners = *mpListeners;
    }
    if (listeners.empty()) return;
    size_t start = 0;
    for (size_t end : ends) {
        const Line line{level, channel, text.substr(start, end - start)};
        for (auto& e : listeners) e.fn(line);
        start = end;
    }
}

void ConsoleBase::Emit(int level, const std::string& channel, const std::string& text) {
    std::vector<Entry> listeners;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (mbEchoStdErr && EchoLevel(level)) {
            const std::string& shown = channel.empty() ? tlLine.source : channel;
            if (shown.empty())
                std::fprintf(stderr, "%s\n", text.c_str());
            else
                std::fprintf(stderr, "[%s] %s\n", shown.c_str(), text.c_str());
        }
        listeners = *mpListeners;
    }
    if (listeners.empty()) return;
    Line line{level, channel, text};
    for (auto& e : listeners) e.fn(line);
}

ConsoleBase& ConsoleBase::operator<<(const char* text) {
    if (!text) text = "(null)";
    Append(text, std::strlen(text));
    return *this;
}
ConsoleBase& ConsoleBase::operator<<(const std::string& text) { Append(text.data(), text.size()); return *this; }
ConsoleBase& ConsoleBase::operator<<(const String& text) { Append(text.data(), text.size()); return *this; }
ConsoleBase& ConsoleBase::operator<<(const Symbol& sym) {
    String s = sym.GetToolString();
    if (s.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%016" PRIx64, sym.GetCRC());
        return *this << buf;
    }
    return *this << s;
}
ConsoleBase& ConsoleBase::operator<<(char c) { Append(&c, 1); return *this; }
ConsoleBase& ConsoleBase::operator<<(bool b) { return *this << (b ? "true" : "false"); }

#define QV_CONSOLE_NUMBER(T, FMT)                        \
    ConsoleBase& ConsoleBase::operator<<(T v) {          \
        char buf[64];                                    \
        int n = std::snprintf(buf, sizeof buf, FMT, v);  \
        Append(buf, n > 0 ? (size_t)n : 0);              \
        return *this;                                    \
    }
QV_CONSOLE_NUMBER(int, "%d")
QV_CONSOLE_NUMBER(unsigned int, "%u")
QV_CONSOLE_NUMBER(long, "%ld")
QV_CONSOLE_NUMBER(unsigned long, "%lu")
QV_CONSOLE_NUMBER(long long, "%lld")
QV_CONSOLE_NUMBER(unsigned long long, "%llu")
QV_CONSOLE_NUMBER(float, "%g")
QV_CONSOLE_NUMBER(double, "%g")
QV_CONSOLE_NUMBER(const void*, "%p")
#undef QV_CONSOLE_NUMBER

ConsoleBase& ConsoleMessage(int level, const char* channel, const char* where) {
    ConsoleBase& con = ConsoleBase::Get();
    con.SetLevel(level);
    if (channel) {
        con.SetChannel(channel);
    } else {
        tlLine.source.assign(ConsoleBase::DefaultChannel(where));
    }
    return con;
}

std::string_view ConsoleBase::DefaultChannel(const char* where) {
    const std::string_view path = where;
    // Below the last "GameEngine/" folder of the path, the first folder is the subsystem.
    for (const std::string_view root : {std::string_view("GameEngine/"), std::string_view("Shell/")}) {
        const size_t at = path.rfind(root);
        if (at == std::string_view::npos || (at > 0 && path[at - 1] != '/')) continue;
        if (root == "Shell/") return path.substr(at, root.size() - 1);
        const std::string_view rest = path.substr(at + root.size());
        const size_t slash = rest.find('/');
        if (slash != std::string_view::npos && slash > 0) return rest.substr(0, slash);
    }
    return {};
}

void ConsoleBase::SetQuietEcho(bool quiet) { sbQuietEcho = quiet; }
