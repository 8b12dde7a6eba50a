// The save-load manager: writes a save game into the user folder, restores one
// (or starts a new game from a script) at the next frame, re-poses the restored
// agents as they come into being, and owns the runtime property sets (the
// cached sets, flag 0x10, whose state save games keep). It also keeps the
// save-game picture: the back buffer captured as a texture, and a small copy
// of it appended to the next save.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/String.h"
#include "GameRules/SaveGame.h"
#include "ObjectModel/Handle.h"

class PropertySet;
class Q5Texture;

class SaveLoadManager {
public:
    static constexpr int      kPaddingBytes = 255;
    static constexpr uint32_t kPictureMagic = 0x53415645;   // bytes 45 56 41 53 at the file's end
    static constexpr unsigned kPictureMaxSide = 256;
    // What a save file may name: at most this many agents and property sets.
    static constexpr int kMaxAgentInfos = 1 << 16;
    static constexpr int kMaxPropSets = 1 << 16;
    static const char* const kImageName;   // "SaveLoadImage.d3dtx"

    static void Initialize() {}
    static void Shutdown();

    // Writes the save at once; true only when the whole file reached the user
    // folder. A failed save leaves the previous file of that name as it was.
    static bool Save(const String& name);
    // Both only record the name: a ".lua" name starts a new game from that
    // script at the next Update, any other name restores that save game.
    static void Load(const String& name) { sLoadFileName = name; }
    static void NewGame(const String& name) { sLoadFileName = name; }
    // Consumes a pending name. A save game is read and checked whole before the
    // running game is torn down; a missing or damaged one leaves it running.
    static bool Update();
    static void RestoreAgents();

    static Handle<PropertySet> GetRuntimeProperties(const String& name);
    // The same for a caller that has the name's symbol (Symbol(name)) already.
    static Handle<PropertySet> RuntimeProperties(const String& name, const Symbol& nameSymbol);
    static void DeleteRuntimeProperties(const Handle<PropertySet>& handle);
    static void ClearRuntimeProperties(bool unlock);
    static void ReleaseRuntimeProperties(const Handle<PropertySet>& handle);

    static void CaptureSaveGameImage();
    // A picture of RGBA pixels (top row first) made small, as the meta stream
    // of a 565 texture that saves append.
    static std::vector<char> MakePictureStream(const std::vector<unsigned char>& rgba, unsigned long width,
                                               unsigned long height);
    static Handle<Q5Texture> GetSaveGameImage(const String& name);

    static bool PreparePlatformForSave();
    static void CompletePlatformSave();

    // The user folder's path for a save name: its file-name part, extension "save".
    static String SaveFilePath(const String& name);
    // Whether a save may name this script to run after restoring: a bare ".lua"
    // name that the resource search finds outside the user folder.
    static bool IsAcceptedRestoreScript(const String& name);

    // Reads and checks a whole save file: the head, then each runtime set it
    // names (in name order). False, with a message, for anything this engine
    // would not have written: a damaged file, too many records, sets that are
    // not runtime sets, parents, or a script that is not one of the game's.
    static bool ReadSaveFile(const String& file, SaveGame& game, std::vector<std::unique_ptr<PropertySet>>& sets);
    // The picture's start from the last 8 bytes of a file of that size;
    // false without the magic or when the start lies outside the file.
    static bool PictureOffset(const uint8_t tail[8], int64_t fileSize, int32_t& offset);

    static String   sLoadFileName;
    static SaveGame sLoadGame;
    // The meta stream of the picture the next save appends (empty: none).
    static std::vector<char> sPictureStream;
};

// Allows or forbids the reset, power, channel and manual exits.
void SetAllowExits(bool allow);
