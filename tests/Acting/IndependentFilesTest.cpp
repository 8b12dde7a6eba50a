// Acting files from the independent writer (tests/writers/acting.py and
// game.py) load with every member as written, without a message naming the
// file, and the engine writes them back byte for byte.
#include "ActingFixture.h"

#include "ConsoleCapture.h"
#include "IndependentWriter.h"
#include "MetaBytes.h"

namespace {

class IndependentActingFiles : public ActingFixture {};

void ExpectWrittenActorMap(const ActorAgentMapper& map) {
    EXPECT_EQ(map.ActorToAgent("GUIDE"), "Guide_Agent");
    EXPECT_EQ(map.ActorToAgent("Narrator"), "obj_narrator");
    EXPECT_TRUE(map.ActorExists("guide"));
    EXPECT_FALSE(map.ActorExists("Nobody"));
    EXPECT_EQ(map.mActionActors, (Set<String>{"ACTION", "Stage Direction"}));
    EXPECT_TRUE(map.IsActionLineActor("ACTION"));
    EXPECT_EQ(map.mActorAgentMap.GetNumKeys(), 2);
}

TEST_F(IndependentActingFiles, ActorMapLoadsWholeAndIsWrittenBackAsWritten) {
    const std::string file = RunIndependentWriter("game.py", "aam");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    ActorAgentMapper map;
    ASSERT_TRUE(ReadMetaBytes(file, "actors.aam", map));
    EXPECT_EQ(LinesNaming(console, "actors.aam"), std::vector<std::string>());
    ExpectWrittenActorMap(map);

    // The engine keeps no texts of the symbols it reads, so it writes none.
    const std::string again = WriteMetaBytes(map, "actors.aam");
    EXPECT_TRUE(SameFile(again, RunIndependentWriter("game.py", "aam --no-symbol-text")))
        << "the engine writes the actor map in another form";
    ActorAgentMapper reread;
    ASSERT_TRUE(ReadMetaBytes(again, "actors.aam", reread));
    ExpectWrittenActorMap(reread);
}

}  // namespace
