// The resource compiler: a good script compiles, and each kind of mistake
// fails with the script's file name and line.

#include <fstream>
#include <string>

#include "ovtest.h"

namespace {

// One run of the resource compiler: its exit status and its captured output, where the errors with
// file and line appear.
struct RcRun {
    int status;
    std::string output;
};

// Scripts, images and headers in the test's home.
class RcTest : public ovtest::HomeTest {
  protected:
    // dir is taken from home only after the base SetUp, which gives home its value.
    void SetUp() override {
        HomeTest::SetUp();
        dir = home;
    }

    // Files go into the test's home, beside t.rc, where the scripts name them by bare file name.
    void write(const std::string& name, const std::string& text) { put(name, text); }
    // Each call overwrites t.rc and runs the compiler on it, writing out.cpp in the same
    // directory. Every path is shell-quoted, so a home with blanks stays one argument.
    RcRun compile(const std::string& script) {
        write("t.rc", script);
        RcRun r{0, {}};
        r.status = ovtest::runShell(ovtest::shellQuote(OS2RC_PATH) + " -o " + ovtest::shellQuote(dir + "/out.cpp") +
                                        " " + ovtest::shellQuote(dir + "/t.rc"),
                                    &r.output);
        return r;
    }
    std::string dir;
};

}  // namespace

TEST_F(RcTest, GoodScriptCompiles) {
    // ids.h mixes a plain number, a parenthesised one and a define whose value is no number. The
    // script must still compile, because nothing uses NOT_A_NUMBER.
    write("ids.h", "#pragma once\n#define DLG_X 5\n#define ID_OK (7)\n#define NOT_A_NUMBER foo\n");
    // A one-pixel XPM, the smallest image the POINTER line can load.
    write("i.xpm", "/* XPM */\nstatic const char* i[] = {\"1 1 1 1\", \". c #000000\", \".\"};\n");
    // The script uses each kind of resource once: strings, pointer, bitmap with meanings, dialog
    // with presentation parameters and controls, and a nested menu with a separator and
    // attributes. A '#' comment ends the DIALOG line.
    RcRun r = compile(
        "INCLUDE \"ids.h\"\n"
        "STRINGTABLE\n  1 \"one\"\n  2 \"caf\xC3\xA9\"\nEND\n"
        "POINTER 1 \"i.xpm\"\n"
        "BITMAP 3 2 2\n  MEANING \"on\"\n  MEANING CLR_DARKRED \"off\"\n  \"X.\"\n  \".X\"\nEND\n"
        "DIALOG DLG_X \"T\" 0 0 10 10 WS_VISIBLE | FS_BORDER  # comment\n"
        "  FCF FCF_TITLEBAR\n  PRESPARAM PP_BACKGROUNDCOLOR 204 204 204\n"
        "  CONTROL WC_BUTTON ID_OK \"~Okay\" 1 1 8 8 WS_VISIBLE | BS_DEFAULT\n"
        "    PRESPARAM PP_FONTNAMESIZE \"10.Helv\"\n"
        "  CONTROL WC_STATIC -1 \"a\" 1 1 8 8 SS_TEXT\n  CONTROL WC_STATIC -1 \"b\" 1 1 8 8 SS_TEXT\n"
        "END\n"
        "MENU DLG_X\n  SUBMENU \"~File\" 10\n    MENUITEM \"~Open\" 11\n    MENUITEM SEPARATOR\n"
        "    SUBMENU \"~More\" 12 MIA_DISABLED\n      MENUITEM \"~Deep\" 13 MIA_CHECKED\n    END\n  END\nEND\n");
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream in(dir + "/out.cpp");
    std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(code.find("os2RegisterResources"), std::string::npos);
    EXPECT_NE(code.find("caf\\202"), std::string::npos);  // é as code page 437 byte 0x82
    // The bitmap's meanings: in any colour, and in dark red (10).
    EXPECT_NE(code.find("{1, 0, \"on\"},\n    {0, 10, \"off\"},"), std::string::npos) << code;
    // The bitmap's table follows its id, 3, with the count of its 2 MEANING lines.
    EXPECT_NE(code.find("meanings3, 2}"), std::string::npos) << code;
    // The menu's items in order, each with its level, id, text, style and
    // attributes.
    EXPECT_NE(code.find("{0, 10ul, \"~File\", 0x10ul, 0x0ul},\n    {1, 11ul, \"~Open\", 0x1ul, 0x0ul},\n"
                        "    {1, 0ul, nullptr, 0x4ul, 0x0ul},\n    {1, 12ul, \"~More\", 0x10ul, 0x4000ul},\n"
                        "    {2, 13ul, \"~Deep\", 0x1ul, 0x2000ul},"),
              std::string::npos)
        << code;
    // Menu 5 (DLG_X) lists 5 entries: File, Open, the separator, More and Deep.
    EXPECT_NE(code.find("{5ul, menu5_items, 5}"), std::string::npos) << code;
}

// Every field takes the whole range of its type, and a file of exactly the
// size limit is read.
TEST_F(RcTest, ValuesAtTheEdgesOfTheirRangesCompile) {
    const std::string xpm = "/* XPM */\n";
    // Header plus spaces make exactly 1048576 bytes, the largest file allowed. The failure cases
    // use one byte more.
    write("limit.xpm", xpm + std::string(1024 * 1024 - xpm.size(), ' '));
    // SMALL is reached as -0x7fffffffffffffff + -1 because 0x8000000000000000 is no positive
    // 64-bit value. BACK is BIG + SMALL = -1, so the CLIENT style BACK + 1 is 0.
    RcRun r = compile(
        "DEFINE BIG 0x7fffffffffffffff\n"
        "DEFINE SMALL -0x7fffffffffffffff + -1\n"
        "DEFINE BACK BIG + SMALL\n"
        "POINTER 4294967295 \"limit.xpm\"\n"
        "BITMAP 4294967295 1 1\n  \"X\"\nEND\n"
        "DIALOG 2147483647 \"T\" -2147483648 2147483647 2147483647 0 0xFFFFFFFF\n"
        "  FCF 0xFFFFFFFF\n"
        "  CLIENT \"C\" 0 0 2147483647 2147483647 BACK + 1\n"
        "  CONTROL WC_BUTTON -2147483648 \"a\" 2147483647 -2147483648 0 0 0\n"
        "  CONTROL WC_BUTTON 2147483647 \"b\" 0 0 1 1\n"
        "END\n");
    EXPECT_EQ(r.status, 0) << r.output;
    std::ifstream in(dir + "/out.cpp");
    std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The dialog record keeps the 32-bit extremes as written. Its style 0xFFFFFFFF is printed as
    // an unsigned hex constant.
    EXPECT_NE(code.find("{2147483647ul, {\"WC_FRAME\", 2147483647, \"T\", -2147483648, 2147483647, 2147483647, 0, "
                        "0xfffffffful"),
              std::string::npos)
        << code.substr(0, 2000);
    // The control id at the signed minimum stays negative. The omitted style of the first control
    // comes out as 0x0ul.
    EXPECT_NE(code.find("{\"WC_BUTTON\", -2147483648, \"a\", 2147483647, -2147483648, 0, 0, 0x0ul"), std::string::npos);
    // The C++ compiler takes the generated source.
    std::string cxx = std::string("'") + OS2RC_CXX + "' -std=c++20 -fsyntax-only -I'" + OS2RC_INCLUDE + "' -I'" +
                      OS2RC_RESDATA + "' '" + dir + "/out.cpp' 2>&1";
    FILE* p = popen(cxx.c_str(), "r");
    std::string diagnostics;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        diagnostics += buf;
    // If popen failed, -1 makes the check fail instead of passing silently.
    EXPECT_EQ(p ? pclose(p) : -1, 0) << diagnostics;
}

TEST_F(RcTest, MistakesFailWithFileAndLine) {
    write("i.xpm", "/* XPM */\n");
    // A file with a .png name but text inside, for the "neither a PNG nor an XPM" case.
    write("bad.png", "not an image");
    const std::string xpm = "/* XPM */\n";
    // One byte over the limit, in an image file and in an included header. The header is only
    // newlines, so its size, not its content, must be the reason for the error.
    write("big.xpm", xpm + std::string(1024 * 1024 + 1 - xpm.size(), ' '));
    write("big.h", std::string(1024 * 1024 + 1, '\n'));
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // Each case gives a script, the line its error must name and a fragment of the message. An
    // unclosed DIALOG or MENU is reported at its opening line (1). A short bitmap is reported at
    // its BITMAP line, while a bad row is reported at that row. Ranges differ by field: dialog ids
    // 0 to 2147483647, control ids signed 32-bit, menu item ids 1 to 65535.
    const Case cases[] = {
        {"STRINGTABLE\n  1 \"a\"\nEND\nFROBNICATE 3\n", 4, "unknown keyword"},
        {"STRINGTABLE\n  12x \"a\"\nEND\n", 2, "bad number"},
        {"STRINGTABLE\n  1 \"a\"\n  1 \"b\"\nEND\n", 3, "duplicate string id 1"},
        {"POINTER 1 \"missing.png\"\n", 1, "cannot read the image file"},
        {"POINTER 1 \"bad.png\"\n", 1, "neither a PNG nor an XPM"},
        {"POINTER 1 \"i.xpm\"\nPOINTER 1 \"i.xpm\"\n", 2, "duplicate pointer id 1"},
        {"INCLUDE \"nothere.h\"\n", 1, "cannot read the included file"},
        {"BITMAP 1 3 2\n  \"X.X\"\n  \"X.\"\nEND\n", 3, "row has 2 pixels"},
        {"BITMAP 1 2 2\n  \"X.\"\nEND\n", 1, "has 1 rows, not 2"},
        {"BITMAP 1 1 1\n  MEANING CLR_RED \"a\"\n  MEANING 2 \"b\"\n  \"X\"\nEND\n", 3,
         "has a meaning for this colour already"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CONTROL WC_BUTTON 5 \"a\" 1 1 1 1\n  CONTROL WC_BUTTON 5 \"b\" 1 1 1 1\nEND\n", 3,
         "duplicate control id 5"},
        {"DIALOG 1 \"T\" 0 0 10 10\nEND\nDIALOG 1 \"U\" 0 0 10 10\nEND\n", 3, "duplicate dialog id 1"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CONTROL WC_BUTTON 5 \"a\" 1 1 1 1 WS_VISIBLE | WS_BOGUS\nEND\n", 2,
         "unknown symbol \"WS_BOGUS\""},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CONTROL WC_SLIDER 5 \"a\" 1 1 1 1\nEND\n", 2, "unknown control class"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CONTROL WC_BUTTON 5 \"a\" 1 1 1 1\n", 1, "DIALOG without END"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  PRESPARAM PP_FONTNAMESIZE \"Helv\"\nEND\n", 2, "not of the form"},
        {"STRINGTABLE\n  1 \"\xE2\x82\xAC\"\nEND\n", 2, "no code page 437 form"},
        {"STRINGTABLE\n  1 \"open\nEND\n", 2, "closing quote"},
        // Values: a sum beyond 64 bits, and values beyond the field they fill.
        {"DEFINE A 0x7fffffffffffffff+1\n", 1, "the sum 9223372036854775807 + 1 overflows"},
        {"DEFINE A -0x7fffffffffffffff\nDEFINE B A + -2\n", 2, "overflows"},
        {"DEFINE A 0x7fffffffffffffff\nDIALOG 1 \"T\" 0 0 10 10 A+A\nEND\n", 2, "overflows"},
        {"DIALOG 4294967297 \"T\" 0 0 10 10\nEND\n", 1, "dialog id 4294967297 is out of range (0 to 2147483647)"},
        {"DIALOG -1 \"T\" 0 0 10 10\nEND\n", 1, "dialog id -1 is out of range"},
        {"DIALOG 2147483648 \"T\" 0 0 10 10\nEND\n", 1, "dialog id 2147483648 is out of range"},
        {"DIALOG 1 \"T\" 0 0 99999999999999 10\nEND\n", 1, "cx 99999999999999 is out of range (0 to 2147483647)"},
        {"DIALOG 1 \"T\" 0 0 10 -1\nEND\n", 1, "cy -1 is out of range"},
        {"DIALOG 1 \"T\" -2147483649 0 10 10\nEND\n", 1, "x -2147483649 is out of range"},
        {"DIALOG 1 \"T\" 0 0 10 10 0x100000000\nEND\n", 1, "style 4294967296 is out of range"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  FCF -1\nEND\n", 2, "frame-creation flags -1 is out of range"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CLIENT \"C\" 0 0 10 4294967296\nEND\n", 2, "cy 4294967296 is out of range"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CONTROL WC_BUTTON 2147483648 \"a\" 1 1 1 1\nEND\n", 2,
         "id 2147483648 is out of range (-2147483648 to 2147483647)"},
        {"DIALOG 1 \"T\" 0 0 10 10\n  CONTROL WC_BUTTON 5 \"a\" 1 3000000000 1 1\nEND\n", 2,
         "y 3000000000 is out of range"},
        {"POINTER 4294967296 \"i.xpm\"\n", 1, "pointer id 4294967296 is out of range"},
        {"MENU 1\n  MENUITEM \"a\" 2\n", 1, "MENU without END"},
        {"MENU 1\nEND\n", 1, "menu 1 has no items"},
        {"MENU 1\n  SUBMENU \"a\" 2\n  END\nEND\n", 3, "a SUBMENU without items"},
        {"MENU 1\n  MENUITEM \"a\" 2\n  MENUITEM \"b\" 2\nEND\n", 3, "duplicate item id 2 in menu 1"},
        {"MENU 1\n  MENUITEM \"a\" 0\nEND\n", 2, "item id 0 is out of range (1 to 65535)"},
        {"MENU 1\n  MENUITEM \"a\" 2 WS_VISIBLE\nEND\n", 2, "attributes are MIA_CHECKED and MIA_DISABLED"},
        {"MENU 1\n  MENUITEM \"\" 2\nEND\n", 2, "a menu item needs a text"},
        {"MENU 1\n  CONTROL WC_BUTTON 5 \"a\" 1 1 1 1\nEND\n", 2, "unknown keyword \"CONTROL\" in a MENU"},
        {"MENU 1\n  MENUITEM \"a\" 2\nEND\nMENU 1\n  MENUITEM \"a\" 2\nEND\n", 4, "duplicate menu id 1"},
        {"BITMAP -1 1 1\n  \"X\"\nEND\n", 1, "bitmap id -1 is out of range"},
        // Files: only regular files, and none larger than 1 MiB.
        {"POINTER 1 \"/dev/zero\"\n", 1, "the image file \"/dev/zero\" is not a regular file"},
        {"INCLUDE \"/dev/zero\"\n", 1, "the included file \"/dev/zero\" is not a regular file"},
        {"POINTER 1 \".\"\n", 1, "is not a regular file"},
        {"POINTER 1 \"big.xpm\"\n", 1, "the image file \"big.xpm\" is larger than 1048576 bytes"},
        {"INCLUDE \"big.h\"\n", 1, "the included file \"big.h\" is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RcRun r = compile(c.script);
        // Every case must exit with status 1 and name t.rc under dir with the case's line.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(dir + "/t.rc:" + std::to_string(c.line) + ": error: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A failing run must leave no out.cpp behind.
        EXPECT_FALSE(std::ifstream(dir + "/out.cpp").good());
    }
}
