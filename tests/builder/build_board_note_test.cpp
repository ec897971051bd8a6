// Every build notes whether it is made for the older E.V. boards before it assembles anything.
#include <gtest/gtest.h>

#include "ice/board/ice_ev_identify.h"
#include "link_test_support.h"

namespace {

using BuildBoardNoteTest = linktest::LinkFixture;

TEST_F(BuildBoardNoteTest, EachBuildNotesTheBoardGeneration)
{
    const int savedValue = g_IceEv.boardValue;
    for (auto [boardValue, oldBoard] : {std::pair{0, 1}, {1, 0}, {0, 1}}) {
        g_IceEv.boardValue = boardValue;
        g_IceEv.oldBoardBuild = 1 - oldBoard;
        LinkProject({});
        EXPECT_EQ(g_IceEv.oldBoardBuild, oldBoard) << boardValue;
    }
    g_IceEv.boardValue = savedValue;
    g_IceEv.oldBoardBuild = 0;
}

}  // namespace
