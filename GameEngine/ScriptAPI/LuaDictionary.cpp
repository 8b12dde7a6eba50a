// The dictionary functions of the script API (collection
// gLuaCollectionLuaDictionary): words of 3 to 6 letters in 256 bins by CRC,
// exact lookups and the longest word inside a text.
#include <vector>

#include "Containers/Set.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/CRC.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaResourceName.h"

namespace {

// No bins before the first load.
std::vector<Set<String>> sDictionary;

unsigned GetBin(const String& word) { return CRC32(0, word.data(), word.size()) >> 24; }

bool Match(const String& word) {
    return !sDictionary.empty() && sDictionary[GetBin(word)].count(word) != 0;
}

// The longest dictionary word in the text, leftmost among equals. The first
// length is always searched; only shorter ones are held to `minimum`.
String MatchSubString(const String& text, int length, int minimum) {
    if (minimum < 1) minimum = 1;
    for (; length >= 1; --length) {
        for (int i = 0; i + length <= int(text.size()); ++i) {
            if (text[size_t(i)] == ' ') continue;
            const String part(text.substr(size_t(i), size_t(length)));
            if (Match(part)) return part;
        }
        if (length - 1 < minimum) break;
    }
    return String();
}

}  // namespace

// The file is read through the game's folders, like any resource.
static int luaDictionaryLoad(lua_State* L) {
    sDictionary.assign(256, Set<String>());
    const char* name = ScriptManager::LuaToString(L, 1);
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!name || !fs || !LuaResourceNameIsConfined("DictionaryLoad", name)) return 0;
    FileInterface* file = fs->OpenFile(String(name).FileName(), eFileMode_Read, eFileType_Ordinary);
    if (!file) return 0;
    char header[4];
    if (file->Read(header, 4) == 4) {
        unsigned char n = 0;
        char word[256];
        while (file->Read(reinterpret_cast<char*>(&n), 1) == 1) {
            if (file->Read(word, n) != n) break;
            if (n < 3 || n > 6) continue;
            String w(word, n);
            w.ToUpper();
            sDictionary[GetBin(w)].insert(w);
        }
    }
    fs->CloseFile(file);
    return 0;
}

static int luaDictionaryMatch(lua_State* L) {
    const char* word = ScriptManager::LuaToString(L, 1);
    lua_pushboolean(L, word && Match(word));
    return 1;
}

static int luaDictionaryMatchSubString(lua_State* L) {
    const char* given = ScriptManager::LuaToString(L, 1);
    String text = given ? given : "";
    text.ToUpper();
    const String found = sDictionary.empty() ? String() : MatchSubString(text, int(text.size()), ScriptManager::LuaToInt(L, 2));
    if (found.empty()) lua_pushnil(L);
    else lua_pushstring(L, found.c_str());
    return 1;
}

static LuaFunctionRegObject sDictionaryFunctions[] = {
    {gLuaCollectionLuaDictionary, luaDictionaryLoad, "DictionaryLoad"},
    {gLuaCollectionLuaDictionary, luaDictionaryMatch, "DictionaryMatch"},
    {gLuaCollectionLuaDictionary, luaDictionaryMatchSubString, "DictionaryMatchSubString"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| DictionaryLoad | file name | none | no | Loads the word list from a file.
//| DictionaryMatch | word | boolean | no | Tells whether a word is in the word list.
//| DictionaryMatchSubString | text, minimum length | string or nil | no | The longest listed word inside a text.
