// The console stream every engine message goes through.
// A message sets a level and a channel, then streams its text; a line is
// written when its text ends with a new line. Disabled consoles swallow text.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class String;
class Symbol;

class ConsoleBase {
public:
    // One finished line: what listeners (tests, the on-screen console) receive.
    struct Line {
        int         mLevel;
        std::string mChannel;   // empty when the message named none
        std::string mText;      // without the trailing new line
    };
    using Listener = std::function<void(const Line&)>;

    ConsoleBase();
    ~ConsoleBase();

    // The console of the engine-objects record; messages before it exists
    // go to the fallback console, which writes to standard error too.
    static ConsoleBase* pgCon;
    static ConsoleBase& Get();

    // Starts a message on the calling thread: level, then channel (or none).
    ConsoleBase& SetLevel(int level);
    ConsoleBase& SetChannel(const char* channel);

    bool IsEnabled() const { return mbEnabled; }
    void SetEnabled(bool enabled) { mbEnabled = enabled; }

    // Standard error echo can be turned off (tests keep the log quiet).
    void SetEchoToStdErr(bool echo) { mbEchoStdErr = echo; }
    // A quiet echo leaves out the informative levels 1 and 2 (every console of
    // the process; listeners still get every line).
    static void SetQuietEcho(bool quiet);
    // The channel standard error shows for a message that names none (its
    // listeners see none): the engine subsystem of the source file that sends
    // it (the folder below "GameEngine/", or "Shell"), else none. Senders are
    // named by __builtin_FILE(): the fuzz build's clang has no
    // std::source_location with this standard library.
    static std::string_view DefaultChannel(const char* where);
    // Returns an id for RemoveListener.
    int  AddListener(Listener l);
    void RemoveListener(int id);

    // ConsoleMessage(level) << head << text << "\n" in one write: for
    // messages sent many times in a row.
    void WriteLine(int level, std::string_view head, std::string_view text,
                   const char* where = __builtin_FILE());
    // WriteLine(level, head, text) for each text in turn, the lines handed
    // out together: for a run of such messages at once.
    void WriteLines(int level, std::string_view head, std::span<const std::string_view> texts,
                    const char* where = __builtin_FILE());

    ConsoleBase& operator<<(const char* text);
    ConsoleBase& operator<<(const std::string& text);
    ConsoleBase& operator<<(const String& text);
    ConsoleBase& operator<<(const Symbol& sym);
    ConsoleBase& operator<<(char c);
    ConsoleBase& operator<<(bool b);
    ConsoleBase& operator<<(int v);
    ConsoleBase& operator<<(unsigned int v);
    ConsoleBase& operator<<(long v);
    ConsoleBase& operator<<(unsigned long v);
    ConsoleBase& operator<<(long long v);
    ConsoleBase& operator<<(unsigned long long v);
    ConsoleBase& operator<<(float v);
    ConsoleBase& operator<<(double v);
    ConsoleBase& operator<<(const void* p);

private:
    void Append(const char* text, size_t len);
    void Emit(int level, const std::string& channel, const std::string& text);
    // Lines laid end to end in text, each ending at its offset in ends.
    void EmitLines(int level, const std::string& channel, const std::string& text, const std::vector<size_t>& ends);

    bool       mbEnabled = true;
    bool       mbEchoStdErr = true;
    std::mutex mLock;
    struct Entry { int id; Listener fn; };
    std::vector<Entry>* mpListeners;
    int        mNextListenerId = 1;
};

// Shorthand for the common form: ConsoleMessage(0, "FileSystem") << "..." << "\n";
// Without a channel, standard error shows the message on its sender's subsystem channel.
ConsoleBase& ConsoleMessage(int level, const char* channel = nullptr,
                            const char* where = __builtin_FILE());
