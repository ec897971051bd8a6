// The version text from the program's file name, and the caption and title made from it.
#include <gtest/gtest.h>

#include "shell/version_title.h"

namespace {

struct VersionCase {
    const char* name;
    const char* version;
};

TEST(VersionRules, TheTableOfNames)
{
    const VersionCase cases[] = {
        {"X0123.EXE", "0123"},
        {"K7ASM215.EXE", "2.15"},
        {"K7ASM2150.EXE", "2.150"},
        {"K7ASM_V21500.EXE", "1.500"},
        {"K7ASM.EXE", "K7ASM"},
        {"K7ASM_21.EXE", "K7ASM_21"},
        {"K7ASM21.EXE", "7.ASM21"},  // position L-10 holds the 7: the five-character form
        {"K7ASM_7056CAL.EXE", "CAL-K7ASM_7056CAL"},
        {"K7ASM_7056cal_215.EXE", "CAL-2.15"},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(AppVersionFromProgramName(c.name), c.version) << c.name;
}

TEST(VersionRules, ShortNamesGiveWhatIsLeftWithoutAnAccessPastTheEnd)
{
    EXPECT_EQ(AppVersionFromProgramName(""), "");
    EXPECT_EQ(AppVersionFromProgramName(".EXE"), "");
    EXPECT_EQ(AppVersionFromProgramName("A.EXE"), "A");
    EXPECT_EQ(AppVersionFromProgramName("X01"), "");  // the zero form with fewer than five characters
    // Twelve characters: no room for the calibration mark at 5 to 12.
    EXPECT_EQ(AppVersionFromProgramName("K7ASM_7056CA"), "K7ASM_70");
}

TEST(VersionRules, TheProgramNameGetsTheExtensionTheRulesCountOn)
{
    EXPECT_EQ(AppProgramNameForVersion("/opt/k7/bin/k7asm"), "k7asm.EXE");
    EXPECT_EQ(AppProgramNameForVersion("k7asm215"), "k7asm215.EXE");
    EXPECT_EQ(AppProgramNameForVersion("C:\\TOOLS\\K7ASM215"), "K7ASM215.EXE");
    EXPECT_EQ(AppVersionFromProgramName(AppProgramNameForVersion("/usr/bin/K7ASM215")), "2.15");
    EXPECT_EQ(AppVersionFromProgramName(AppProgramNameForVersion("./k7asm")), "k7asm");
}

TEST(VersionRules, CaptionAndTitle)
{
    EXPECT_EQ(AppMainCaptionFor("2.15"), "Quelt Developer Studio [2.15]");
    EXPECT_EQ(AppFrameTitleFor("", "2.15"), "K7ASM - 2.15");
    EXPECT_EQ(AppFrameTitleFor("My Studio", "2.15"), "My Studio - 2.15");
}

}  // namespace
