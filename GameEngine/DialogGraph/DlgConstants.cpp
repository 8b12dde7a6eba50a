// The shared texts and keys of the dialog graph.
#include "DialogGraph/DlgConstants.h"

namespace DlgConstants {

const Symbol keyContextPaused("is_paused");
const Symbol strkeyExeCount("id_execution_count_map");
const char* const strKeywordChain = "Chain:";
const char* const strKeywordChoice = "Choice:";
const char* const strKeywordPreChoice = "Pre Choice:";
const char* const strKeywordPostChoice = "Post Choice:";
const char* const strKeywordCase = "Case:";
const char* const strKeywordElement = "Element:";
const char* const strActingCommandBeg = "{";
const char* const strActingCommandEnd = "}";
const char* const strPropertyKeyDisplay = "Choice Display Text";
const char* const strPropertyKeyIcon = "Choice Icon";
const Symbol strKeyEnableDialog20("Enable Dialog System 2.0");
const Symbol strKeyDebuggingMode("Dialog Debugging Mode");
const Symbol strKeyChoicePresentationProps("Choice Presentation Properties");

}  // namespace DlgConstants
