// Builds a classic dialog resource from a small text description, one
// statement a line ("#" starts a comment):
//   dialog NAME            a dialog; the branches that follow are its own
//   branch NAME            a branch of the last dialog
//   choice NAME            an item offered as a choice in the last branch
//   enter NAME | exit NAME an enter or exit item of the last branch
//   solo NAME              an item that runs on its own
//   link BRANCH            the last item jumps to the branch afterwards
//   trigger N              the last item's exit trigger (1 leave branch, 2 leave dialog)
//   mode N                 the last item's playback mode (0..6)
//   exchange               a new exchange of the last item
//   line LANGID            a line of the last exchange (a language database id)
//   chore NAME             the last exchange's chore
//   text NAME LANGID       a named text
// Tools, the benchmark and the fuzz target share it.
#pragma once

#include <sstream>
#include <string>

#include "ClassicDialog/DialogResource.h"

// Fills the resource; false (and the line number in error) on a bad statement.
inline bool ClassicDlgFromText(const std::string& text, DialogResource& res, int& errorLine) {
    std::istringstream in(text);
    std::string raw;
    DialogDialog* dialog = nullptr;
    DialogBranch* branch = nullptr;
    DialogItem* item = nullptr;
    DialogExchange* exchange = nullptr;
    errorLine = 0;
    auto newItem = [&](const std::string& name) {
        item = res.AddElem<DialogItem>();
        item->mName = name;
        exchange = nullptr;
        return res.ToID(item);
    };
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        std::istringstream words(raw);
        std::string word, arg;
        if (!(words >> word) || word[0] == '#') continue;
        std::getline(words >> std::ws, arg);
        errorLine = lineNo;
        if (word == "dialog" && !arg.empty()) {
            dialog = res.AddElem<DialogDialog>();
            dialog->mName = arg;
            res.mDialogs.Push_Back(res.ToID(dialog));
            branch = nullptr;
        } else if (word == "branch" && dialog && !arg.empty()) {
            branch = res.AddElem<DialogBranch>();
            branch->mName = arg;
            dialog->mBranches.Push_Back(res.ToID(branch));
        } else if ((word == "choice" || word == "enter" || word == "exit") && branch && !arg.empty()) {
            const int id = newItem(arg);
            (word == "choice" ? branch->mItems : word == "enter" ? branch->mEnterItems : branch->mExitItems).Push_Back(id);
        } else if (word == "solo" && !arg.empty()) {
            res.mSoloItems.Push_Back(newItem(arg));
        } else if (word == "link" && item && !arg.empty()) {
            item->mBranchLink = arg;
        } else if (word == "trigger" && item && !arg.empty()) {
            item->mExitTrigger = std::atoi(arg.c_str());
        } else if (word == "mode" && item && !arg.empty()) {
            item->mPlaybackMode.mVal = std::atoi(arg.c_str());
        } else if (word == "exchange" && item) {
            exchange = res.AddElem<DialogExchange>();
            item->mExchanges.Push_Back(res.ToID(exchange));
        } else if (word == "line" && exchange && !arg.empty()) {
            DialogLine* line = res.AddElem<DialogLine>();
            line->mLangResProxy.mLangID = std::atoi(arg.c_str());
            exchange->mElems.mElems.push_back({res.ToID(line), DialogExchange::eElemLine});
        } else if (word == "chore" && exchange && !arg.empty()) {
            exchange->mhChore = Handle<Chore>(String(arg));
        } else if (word == "text" && !arg.empty()) {
            std::istringstream parts(arg);
            std::string name;
            int id = -1;
            if (!(parts >> name >> id)) return false;
            DialogText* t = res.AddElem<DialogText>();
            t->mName = name;
            t->mLangResProxy.mLangID = id;
            res.mTexts.Push_Back(res.ToID(t));
        } else {
            return false;
        }
    }
    errorLine = 0;
    for (int id : res.mDialogs) res.GetRes<DialogDialog>(id)->SetupChildren();
    for (int id : res.mSoloItems) res.GetRes<DialogItem>(id)->SetupChildren();
    return true;
}
