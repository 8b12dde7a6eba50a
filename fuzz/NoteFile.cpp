// Reads arbitrary bytes as a ".note" file: any input must load or be refused
// cleanly; a note that loads is copied.
#include "LanguageFuzz.h"
#include "Localization/Note.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return LanguageFuzzOne<Note>(
        data, size, "fuzz.note",
        [](Note& note) {
            note.mName = "fuzz";
            auto* e = new Note::Entry();
            e->mAuthor = "a";
            e->mText = "t";
            note.mEntries.Push_Back(Ptr<Note::Entry>(e));
        },
        [](Note& note) {
            Note copy = note;
            copy.Clear();
        });
}
