// Note categories as shutdown sees them. Until notes are built there are none.
#pragma once

class NoteCategory { public: static void ClearCategories(); };
