// The global list of language databases and its line lookup, the game
// language and its switch, and the per-language file names.
#include "Localization/LanguageDB.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Game/Platform.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LocalizationServices.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"

LinkedListBase<LanguageDB, 0> LanguageDB::msLanguageDBList;
unsigned long LanguageDB::smCurrentProjectID = 0;

const String LanguageDB::msEnglish = "english";
const String LanguageDB::msGerman = "german";
const String LanguageDB::msFrench = "french";
const String LanguageDB::msItalian = "italian";
const String LanguageDB::msJapanese = "japanese";
const String LanguageDB::msKorean = "korean";
const String LanguageDB::msPolish = "polish";
const String LanguageDB::msRussian = "russian";
const String LanguageDB::msCzech = "czech";
const String LanguageDB::msSpanish = "spanish";
const String LanguageDB::msPortuguese = "portuguese";
const String LanguageDB::msDutch = "dutch";
const String LanguageDB::msHungarian = "hungarian";
const String LanguageDB::msSimpleChinese = "simple chinese";
const String LanguageDB::msTraditionalChinese = "traditional chinese";

// In language-number order, from 1.
static const String* const kLanguageNames[] = {
    &LanguageDB::msEnglish, &LanguageDB::msGerman,  &LanguageDB::msFrench,     &LanguageDB::msItalian,
    &LanguageDB::msJapanese, &LanguageDB::msKorean, &LanguageDB::msPolish,     &LanguageDB::msRussian,
    &LanguageDB::msCzech,   &LanguageDB::msSpanish, &LanguageDB::msPortuguese, &LanguageDB::msDutch,
    &LanguageDB::msHungarian, &LanguageDB::msSimpleChinese, &LanguageDB::msTraditionalChinese,
};
static_assert(std::size(kLanguageNames) == LanguageDB::kNumLanguages);

LanguageDB::LanguageDB() : mProjectID(smCurrentProjectID) {
    msLanguageDBList.push_back(this);
    mbInList = true;
}

LanguageDB::LanguageDB(const LanguageDB& other)
    : UID::Owner(other), UID::Generator(other), ListNode<LanguageDB, 0>(), mLanguageResources(other.mLanguageResources),
      mRegistry(other.mRegistry), mFlags(other.mFlags), mProjectID(other.mProjectID),
      mExpandedIDRanges(other.mExpandedIDRanges) {}

LanguageDB& LanguageDB::operator=(const LanguageDB& other) {
    if (this == &other) return *this;
    miUniqueID = other.miUniqueID;
    miNextUniqueID = other.miNextUniqueID;
    mLanguageResources = other.mLanguageResources;
    mRegistry = other.mRegistry;
    mFlags = other.mFlags;
    mProjectID = other.mProjectID;
    mExpandedIDRanges = other.mExpandedIDRanges;
    return *this;
}

LanguageDB::~LanguageDB() { MarkAsUnused(); }

void LanguageDB::MarkAsUnused() {
    if (!mbInList) return;
    msLanguageDBList.remove(this);
    mbInList = false;
}

LanguageRes* LanguageDB::FindResource(unsigned long id) { return mLanguageResources.ValueAtKey(id); }

bool LanguageDB::IsIDWithinLanguageIDRanges(unsigned long id) const {
    if (id == 0) return true;
    for (int i = 0; i < mExpandedIDRanges.GetSize(); ++i) {
        const ProjectDatabaseIDPair& p = mExpandedIDRanges[i];
        const unsigned long db = (unsigned long)(unsigned)p.mDBID;
        if (LanguageRes::ConstructID(p.mProjectID, db, 1) <= id && id <= LanguageRes::ConstructID(p.mProjectID, db, 4095))
            return true;
    }
    return false;
}

const LocalizeInfo& LanguageDB::GetActiveLocalizations() {
    mActive.ReflectActive(mRegistry);
    return mActive;
}

void LanguageDB::Clear() {
    mLanguageResources.clear();
    mRegistry.Clear();
    Reset();
}

// Chains longer than this are cut like cycles: no data needs them and the
// walk stays bounded.
static constexpr int kMaxAliasDepth = 256;

LanguageRes* LanguageDB::FindResourceGlobal(unsigned long id, LanguageDB** outDB, bool followAlias) {
    DCArray<unsigned long> chain;
    return FindGlobal(id, outDB, followAlias, 0, chain);
}

LanguageRes* LanguageDB::FindGlobal(unsigned long id, LanguageDB** outDB, bool followAlias, int depth,
                                    DCArray<unsigned long>& chain) {
    // 1. The dialog the lookup map names: no alias step, no reordering.
    if (Handle<LanguageLookupMap> map = LanguageLookupMap::GetMap(); !map.IsEmpty() && map.HasObject()) {
        if (LanguageLookupMap* m = map.GetObject()) {
            const String dlg = m->LookupDlgForLanguageID(id);
            if (!dlg.empty())
                if (LanguageDB* db = GetLocalizationServices().mDlgLoadLangDB(dlg))
                    if (LanguageRes* res = db->FindResource(id)) {
                        if (outDB) *outDB = db;
                        return res;
                    }
        }
    }
    unsigned long project, database, local;
    LanguageRes::ParseID(id, project, database, local);
    LanguageDB* found = nullptr;
    LanguageRes* res = nullptr;
    // 2. The first database of the id's numbers.
    for (LanguageDB* db : msLanguageDBList) {
        if (db->mFlags.Test(eExcluded)) continue;
        if ((unsigned long)(unsigned)db->miUniqueID == database && db->mProjectID == project) {
            if ((res = db->FindResource(id))) found = db;
            break;
        }
    }
    // 3. The first database whose id ranges hold it.
    if (!found)
        for (LanguageDB* db : msLanguageDBList) {
            if (db->mFlags.Test(eExcluded) || !db->IsIDWithinLanguageIDRanges(id)) continue;
            if ((res = db->FindResource(id))) found = db;
            break;
        }
    // 4. Any database.
    if (!found)
        for (LanguageDB* db : msLanguageDBList) {
            if (db->mFlags.Test(eExcluded)) continue;
            if ((res = db->FindResource(id))) {
                found = db;
                break;
            }
        }
    if (found && outDB) {
        *outDB = found;
        if (msLanguageDBList.head() != found) {
            msLanguageDBList.remove(found);
            msLanguageDBList.push_front(found);
        }
    }
    if (!followAlias || !res || res->mIDAlias == 0) return res;
    // Aliases are followed with cycle detection: a line met again on this
    // chain ends it at the line that points back.
    chain.Push_Back(id);
    const unsigned long alias = res->mIDAlias;
    for (int i = 0; i < chain.GetSize(); ++i)
        if (chain[i] == alias) return res;
    if (depth >= kMaxAliasDepth) return res;
    if (outDB) *outDB = nullptr;
    const bool endless = (GetLocalizationServices().mDlgBehaviorFlags() & 0x1) != 0;
    return FindGlobal(alias, outDB, endless, depth + 1, chain);
}

void LanguageDB::FindLoadedDBsContainingID(unsigned long id, DCArray<Ptr<LanguageDB>>& out, bool skipExcluded) {
    for (LanguageDB* db : msLanguageDBList) {
        if (skipExcluded && db->mFlags.Test(eExcluded)) continue;
        if (db->FindResource(id)) out.Push_Back(Ptr<LanguageDB>(db));
    }
}

String LanguageDB::GetGameLanguage() {
    String language;
    if (PropertySet* prefs = GameEngine::GetPreferences().GetObject())
        prefs->GetKeyValue(Symbol("Game Language"), language, PropertySet::eSearchParents);
    return language;
}

bool LanguageDB::IsLanguageName(const String& name) {
    for (const String* language : kLanguageNames)
        if (language->IsEquivalentTo(name)) return true;
    return false;
}

const String& LanguageDB::LanguageName(int number) {
    if (number < 1 || number > kNumLanguages) return String::EmptyString;
    return *kLanguageNames[number - 1];
}

String LanguageDB::CreateFilenameForLanguage(const String& base, const String& language) {
    String name = base;
    const size_t dot = name.find_last_of('.');
    if (dot != String::npos) name.erase(dot);
    name += "_" + language + ".landb";
    name.ToLower();
    return name;
}

void LanguageDB::SetGameLanguage(const String& name) {
    String language = name.Lowered();
    if (language.empty()) language = msEnglish;
    // Only one of the fifteen names shapes a folder or file name.
    if (!IsLanguageName(language)) {
        ConsoleMessage(0) << "LanguageDB::SetGameLanguage: \"" << name << "\" is not a language, using \"" << msEnglish
                          << "\"\n";
        language = msEnglish;
    }
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (fs && Platform::smInstance && Platform::smInstance->IsRunningFromPack()) {
        const String pattern = CreateFilenameForLanguage(String(), language);
        std::set<String> names;
        fs->GetResourceNames(names, MetaClassDescription_Typed<LanguageDB>::GetMetaClassDescription());
        const bool any = std::any_of(names.begin(), names.end(),
                                     [&](const String& n) { return n.Lowered().EndsWith(pattern); });
        // A classic game database of the language counts too: its chooser
        // names the language after it, and a game without node-based
        // databases would otherwise never leave english.
        if (!any && !fs->ExistResource(language + ".langdb")) language = msEnglish;
    }
    PropertySet* prefs = GameEngine::GetPreferences().IsEmpty() ? nullptr : GameEngine::GetPreferences().GetObject();
    if (prefs && GetGameLanguage() != language) prefs->SetKeyValue(Symbol("Game Language"), language);
    if (fs) {
        const String folder = fs->GetHomeDirName(2) + "Localized/" + language + "/";
        if (fs->FindDirectory(folder)) {
            ConsoleMessage(0) << "Enabled Localized directory " << folder << "\n";
            GameEngine::EnabledLocalizedData(language, true);
        }
    }
    GameEngine::ResetAllLanguageLocalizations();
}

String LanguageDB::GetActiveLanguage() {
    Map<String, bool> languages, others;
    GameEngine::GetAvailableLocalizations(languages, others);
    for (const auto& [name, enabled] : languages)
        if (GameEngine::IsLocalizationEnabled(name)) return name;
    return msEnglish;
}

MetaClassDescription* LanguageDB::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<LanguageDB>::GetMetaClassDescription();
}

void ProjectDatabaseIDPair::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ProjectDatabaseIDPair, mProjectID);
    META_MEMBER(pDesc, ProjectDatabaseIDPair, mDBID);
}

void LanguageDB::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "landb";
    MetaAddBaseClass<LanguageDB, UID::Owner>(pDesc);
    MetaAddBaseClass<LanguageDB, UID::Generator>(pDesc);
    META_MEMBER(pDesc, LanguageDB, mLanguageResources);
    META_MEMBER(pDesc, LanguageDB, mRegistry);
    META_MEMBER(pDesc, LanguageDB, mFlags);
    META_MEMBER(pDesc, LanguageDB, mProjectID);
    META_MEMBER(pDesc, LanguageDB, mExpandedIDRanges);
}
