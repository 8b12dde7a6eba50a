-- Language, localization, dictionary, string and subtitle functions on the
-- demo's language databases (english and german, made by the language tool)
-- and a word file of the case game.
En, De = "english.langdb", "german.langdb"
function Cases()
    RunCases("LuaLanguage", {
        {call = "LanguageGetCurLanguage(), LangGetCurLanguage()", want = "'english', 'english'"},
        {call = "LanguageGetTextFromID(En, 1), LanguageGetTextFromID(En, 1, false), LanguageGetTextFromID(En, 1, true)",
         want = "'Welcome to the demo.', 'Welcome to the demo. [warmly]', 'Welcome to the demo.'"},
        {call = "LanguageGetTextFromID(En, 99), LanguageGetTextFromID('nowhere', 1)", want = "'', ''",
         log = {'[ObjectModel] MetaStream::Open: Could not open "nowhere.langdb"', '[Cache] Load: Unable to load "nowhere.langdb"'}},
        {call = "LanguageGetTextFromFile(En, 'demo_line_en.wav'), LanguageGetPrefixFromFile(En, 'demo_line.anm')",
         want = "'Welcome to the demo. [warmly]', 'GUIDE'"},
        {call = "LanguageGetIDFromFile(En, '2'), LanguageGetIDFromFile(En, 'nothing'), LanguageGetIDFromFile(En, '0')",
         want = "2, 0, 0"},
        {call = "LanguageGetRecordLipSyncIgnoreText(En, 1), LanguageGetRecordLipSyncIgnoreText(En, 99)",
         want = "false, false"},
        {call = "LanguageGetResource(En, 1) ~= nil, LanguageGetResource(En, 99)", want = "true, nil"},
        {call = "LanguageSetAnimationFile(En, 2, 'wave') or LanguageGetIDFromFile(En, 'wave')", want = "2"},
        -- Switching the database switches the language and the lines.
        {call = "LanguageSetDatabase(De) or LanguageGetCurLanguage(), LanguageGetTextFromID(LanguageGetDatabase(), 1)",
         want = "'german', 'Willkommen in der Demo.'",
         log = {'[GameEngine] german'}},
        {call = "LanguageSetDatabase(En) or LanguageGetCurLanguage()", want = "'english'",
         log = {'[GameEngine] english'}},
        {call = "LangSetCurLanguage('ENGLISH') or LangGetCurLanguage()", want = "'english'",
         log = {'[GameEngine] english'}},
        {call = "LanguageCreateDatabase('english')", want = "false",
         log = {'[ScriptError] LanguageDatabase "english.langdb" already exists!'}},
        {call = "LanguageCreateDatabase('../outside')", want = "false",
         log = {'[ScriptError] LanguageCreateDatabase: resource name "../outside.langdb" is outside the game\'s folders'}},
        -- Localizations.
        {call = "LocalizationClearAll() or #LocalizationGetAll()", want = "0"},
        {call = "LocalizationGetEnabled('english'), LocalizationGetEnabled('nowhere')", want = "false, false"},
        -- Dictionary.
        {call = "DictionaryMatch('CAT'), DictionaryMatchSubString('cats', 1)", want = "false, nil"},
        {call = "DictionaryLoad('words.dict') or DictionaryMatch('CAT'), DictionaryMatch('cat'), DictionaryMatch('AB'), DictionaryMatch('KITTENS')",
         want = "true, false, false, false"},
        {call = "DictionaryMatchSubString('the cats sat', 1), DictionaryMatchSubString('the cats sat', 5)",
         want = "'CATS', nil"},
        {call = "DictionaryMatchSubString(' dog', 3), DictionaryMatchSubString('a kitten', 3)", want = "'DOG', 'KITTEN'"},
        -- The whole text is searched whatever the minimum; only shorter lengths are held to it.
        {call = "DictionaryMatchSubString('cat', 5), DictionaryMatchSubString('xcat', 5)", want = "'CAT', nil"},
        {call = "DictionaryLoad('../words.dict') or DictionaryMatch('CAT')", want = "false",
         log = {'[ScriptError] DictionaryLoad: resource name "../words.dict" is outside the game\'s folders'}},
        -- Strings.
        {call = "StringPath('a/b\\\\c.txt'), StringPath('c.txt'), StringFilename('a/b/c.txt'), StringFilename('a\\\\c.txt')",
         want = "'a/b\\', '', 'c.txt', 'c.txt'"},
        {call = "SymbolCompare('Hello', 'hello'), SymbolStringCompare('Hello', 'hello'), SymbolCompare('a', 'b')",
         want = "true, true, false"},
        -- Subtitles that do not exist.
        {call = "SubtitleGetText(5), SubtitleGetContribution(5), SubtitleGetLength(5), SubtitleGetDlgInstanceID(5)",
         want = "'', 0, 0, nil"},
        {call = "SubtitleGetController(5), SubtitleGetTextComments(5), SubtitleGetPrefix(5)", want = "nil, '', ''"},
        -- Text of an agent without the text module.
        {call = "TextGetNumLines('Crate'), TextGetWidth('Crate'), TextGetHeight('Crate')", want = "0, 0, 0"},
        {call = "TextGetNumPages('Crate')", want = "nil"},
        {call = "TextCreatePlaybackController('Crate')", want = "nil"},
        {call = "TextSet('Crate', 'hi') or TextGet('Crate')", want = "'hi'"},
    })
end
