// The class module of a window, module file names and initialization files.
#include <gtest/gtest.h>

#include <string>

#include "platform/win16/win16_control.h"

namespace {

// Checks the simulated Win16 lookups of a window's class module, a module's file name and a string
// in an initialization file. Each test first plants its data through a win16:: setter and then
// reads it back through the Windows call. The fixture resets the simulation before and after each
// test, so that planted data does not carry over and misuse is counted from zero.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { win16::reset(); }
    void TearDown() override { win16::reset(); }
    int misuse() const { return win16::stats().misuse; }
};

TEST_F(FilesTest, AWindowsClassModuleIsWhatWasSetAndOnlyGcwHmoduleIsKnown) {
    const HWND host = win16::create_window(nullptr);
    EXPECT_EQ(GetClassWord(host, GCW_HMODULE), 0);
    win16::set_window_module(host, 0x51);
    EXPECT_EQ(GetClassWord(host, GCW_HMODULE), 0x51);
    EXPECT_EQ(misuse(), 0);

    // An index other than GCW_HMODULE on a live window and a handle of no live window each answer
    // 0 and add one misuse, hence 2. The live window without a module above also answered 0, but
    // was not counted.
    EXPECT_EQ(GetClassWord(host, -12), 0);
    EXPECT_EQ(GetClassWord(0x7777, GCW_HMODULE), 0);
    EXPECT_EQ(misuse(), 2);
}

TEST_F(FilesTest, AModuleFileNameIsCutToTheBuffer) {
    win16::set_module_file_name(0x51, "C:\\QS\\QS050.EXE");
    char name[200] = "x";
    EXPECT_EQ(GetModuleFileName(0x51, name, sizeof name), 15);
    EXPECT_STREQ(name, "C:\\QS\\QS050.EXE");
    // Size 6 leaves room for five characters and the NUL, and the answer is the 5 copied, not the
    // full length of 15.
    EXPECT_EQ(GetModuleFileName(0x51, name, 6), 5);
    EXPECT_STREQ(name, "C:\\QS");
    EXPECT_EQ(GetModuleFileName(0x52, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(FilesTest, ProfileStringsAreFoundByPathSectionAndKeyWithoutRegardToCase) {
    // DBSpace also stands in the sections before and after the wanted one, with values that would
    // give a wrong lookup away. Blanks surround the section name, key and value, and LF and CRLF
    // line ends are mixed.
    win16::set_ini_file("C:\\QS\\qs.ini",
                        "; the painters\n[Window]\nDBSpace=WRONG\n\n[ database ]\r\n  dbspace = Space1 \r\n"
                        "Empty=\n[Other]\nDBSpace=LATER\n");
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* default_text;
        int size;
        const char* value;
    };
    // Empty is present without a value, so it answers "" and not the default. A null default
    // counts as "". The bare qs.ini does not match the file set under its full path, and size 4
    // keeps three characters and the NUL.
    const Case cases[] = {
        {"c:\\qs\\QS.INI", "DATABASE", "DBSPACE", "", 130, "Space1"},
        {"C:\\QS\\qs.ini", "database", "Empty", "dflt", 130, ""},
        {"C:\\QS\\qs.ini", "database", "Missing", "dflt", 130, "dflt"},
        {"C:\\QS\\qs.ini", "database", "Missing", nullptr, 130, ""},
        {"C:\\QS\\qs.ini", "Nowhere", "DBSpace", "", 130, ""},
        {"qs.ini", "database", "DBSpace", "none", 130, "none"},
        {"C:\\QS\\qs.ini", "database", "DBSpace", "", 4, "Spa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.section + " " + c.key);
        char value[130] = "junk";
        const int n = GetPrivateProfileString(c.section, c.key, c.default_text, value, c.size, c.file);
        EXPECT_STREQ(value, c.value);
        EXPECT_EQ(n, static_cast<int>(std::string(c.value).size()));
    }
    EXPECT_EQ(misuse(), 0);
}

TEST_F(FilesTest, ResetForgetsFilesAndModuleNames) {
    win16::set_ini_file("qs.ini", "[database]\nDBSpace=S\n");
    win16::set_module_file_name(0x51, "C:\\QS.EXE");
    win16::reset();
    char value[130] = "junk";
    EXPECT_EQ(GetPrivateProfileString("database", "DBSpace", "", value, sizeof value, "qs.ini"), 0);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(GetModuleFileName(0x51, value, sizeof value), 0);
}

}  // namespace
