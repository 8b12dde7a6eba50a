#pragma once

#include <cstdint>

#include "ObjectModel/Handle.h"

class ChoreAgentInst;
class LanguageRes;
class LanguageResource;
class MetaClassDescription;
class PlaybackController;

// What both kinds of line resource do when a chore plays them: the controller becomes a voice at the
// lip-sync priority, remembers the dialog instance it speaks for, and carries a subtitle flagged from
// the chore's sequence bits. Answers the chore resource's flags for the caller's own choices.
namespace SpokenLine {
uint32_t Begin(ChoreAgentInst* inst, PlaybackController* controller, int priority, int dialogInstanceID,
               const Handle<LanguageResource>& line);
uint32_t Begin(ChoreAgentInst* inst, PlaybackController* controller, int priority, int dialogInstanceID,
               const Handle<LanguageRes>& line);

// Hands a resource object of the line (animation, voice, chore) to the chore agent instance.
void AddToInst(void* obj, MetaClassDescription* desc, ChoreAgentInst* inst);
}  // namespace SpokenLine
