// SetupPairs strings, Exec quoting and desktop entry texts.
#include <gtest/gtest.h>

#include "wps_internal.h"

using namespace os2wps;

// Of the seven segments between semicolons, the empty ones and "junk", which has no '=', are
// dropped; five pairs stay, keys keep their spelling and blanks, and lookups ignore case.
TEST(SetupString, SplitsPairsKeepsUnknownKeysAndFindsKeysWithoutCase) {
    SetupPairs setup =
        parseSetup("OBJECTID=<OVFolder>;ICONNFILE=1,C:\\a\\b.ico;view styles=NONGRID;;junk;FUTUREKEY=x=y;WORKAREA=NO;");
    ASSERT_EQ(setup.size(), 5u);
    EXPECT_EQ(setup[0].key, "OBJECTID");
    EXPECT_EQ(setup[1].value, "1,C:\\a\\b.ico");
    EXPECT_EQ(setup[2].key, "view styles");
    EXPECT_EQ(setup[3].key, "FUTUREKEY");
    // Only the first '=' splits a pair, so the rest of the value is kept whole.
    EXPECT_EQ(setup[3].value, "x=y");
    EXPECT_EQ(setupValue(setup, "objectid"), "<OVFolder>");
    EXPECT_EQ(setupValue(setup, "VIEW STYLES"), "NONGRID");
    EXPECT_EQ(setupValue(setup, "EXENAME"), "");
    // A missing key gives an empty value and a null pair; WinCreateObject's update relies on the
    // null to see which earlier keys a new setup string leaves out.
    EXPECT_EQ(findSetup(setup, "EXENAME"), nullptr);
}

// The lower-case keys replace the matching values in place, keeping the earlier spelling and
// order; PROGTYPE is new and is appended.
TEST(SetupString, MergeReplacesGivenKeysAndKeepsTheRest) {
    SetupPairs merged = mergeSetup(parseSetup("OBJECTID=<X>;EXENAME=C:\\a.exe;PARAMETERS=old"),
                                   parseSetup("objectid=<X>;parameters=new;PROGTYPE=PM"));
    EXPECT_EQ(joinSetup(merged), "OBJECTID=<X>;EXENAME=C:\\a.exe;PARAMETERS=new;PROGTYPE=PM");
}

// An argument with a blank or a reserved character is double-quoted, and inside the quotes a
// backslash, quote, dollar or backtick gets a backslash; '%' doubles whether quoted or not, and an
// empty argument becomes "".
TEST(ExecQuoting, ArgumentsTable) {
    struct Case {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/prog", "/usr/bin/prog"},
        {"/home/u/My Apps/prog", "\"/home/u/My Apps/prog\""},
        {"C:\\Orvendel\\", "\"C:\\\\Orvendel\\\\\""},
        {"100%", "100%%"},
        {"50% off", "\"50%% off\""},
        {"a$b", "\"a\\$b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"x`y", "\"x\\`y\""},
        {"O'Neil", "\"O'Neil\""},
        {"(1)", "\"(1)\""},
        {"a&b;c|d<e>f", "\"a&b;c|d<e>f\""},
        {"~/x", "\"~/x\""},
        {"*.ov?#", "\"*.ov?#\""},
        {"tab\there", "\"tab\there\""},
        {"", "\"\""},
        {"a=b,c", "a=b,c"},
    };
    // Streaming the argument names the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(quoteExecArgument(c.argument), c.quoted) << c.argument;
}

TEST(ExecQuoting, ExecLineAddsFieldCodeAndEscapesTheValue) {
    ProgramEntry entry;
    entry.argv = {"/home/u/My Dir/Install", "C:\\Orvendel\\"};
    // One backslash inside a quoted argument is four in the file.
    EXPECT_EQ(execLine(entry), "\"/home/u/My Dir/Install\" \"C:\\\\\\\\Orvendel\\\\\\\\\"");
    // A field code goes after a blank and is never quoted.
    entry.argv = {"/opt/ov/OVNotify"};
    entry.fieldCode = "%f";
    EXPECT_EQ(execLine(entry), "/opt/ov/OVNotify %f");
}

// A leading blank, backslash, newline and tab each become a two-character escape; URLs
// percent-encode blank, '#', '%' and non-ASCII bytes in upper-case hex.
TEST(DesktopText, EscapesAndUrlsAndTitles) {
    EXPECT_EQ(escapeValue(" lead\\x\ny\tz"), "\\slead\\\\x\\ny\\tz");
    EXPECT_EQ(fileUrl("/home/u/My Docs/a#b%c.html"), "file:///home/u/My%20Docs/a%23b%25c.html");
    EXPECT_EQ(fileUrl("/h/\xc3\xa4.html"), "file:///h/%C3%A4.html");
    EXPECT_EQ(oneLineTitle("Orvendel\nBirthday Notification"), "Orvendel Birthday Notification");
    EXPECT_EQ(fileNameFor("A/B\nC"), "A-B C");
    EXPECT_EQ(objectName("<OVNotifyObject>"), "OVNotifyObject");
    EXPECT_EQ(objectName("<a b/c>"), "a_b_c");
}

// A backslash never escapes anything here, not even before a closing quote, so "C:\My Dir\" keeps
// its trailing backslash; two quotes give one empty argument, and blanks alone give none.
TEST(DesktopText, ParametersSplitLikeAProgramSeesThem) {
    EXPECT_EQ(splitParameters("C:\\Orvendel\\"), std::vector<std::string>{"C:\\Orvendel\\"});
    EXPECT_EQ(splitParameters("  -q   file:///C:\\x  "), (std::vector<std::string>{"-q", "file:///C:\\x"}));
    EXPECT_EQ(splitParameters("\"C:\\My Dir\\\" x"), (std::vector<std::string>{"C:\\My Dir\\", "x"}));
    EXPECT_EQ(splitParameters("\"\""), std::vector<std::string>{""});
    EXPECT_TRUE(splitParameters(" \t").empty());
}

// The type comes from the first pattern alone; "*" has no extension, so the object name is used,
// lower-cased with its blank as '-'.
TEST(DesktopText, MimeTypeNamesFollowTheFirstPattern) {
    EXPECT_EQ(mimeTypeForFilter("*.ov", "OrvendelObject"), "application/x-os2-ov");
    EXPECT_EQ(mimeTypeForFilter("*.OVB,*.ov", "X"), "application/x-os2-ovb");
    EXPECT_EQ(mimeTypeForFilter("*", "My Object"), "application/x-os2-my-object");
}

TEST(DesktopText, Utf8Check) {
    EXPECT_TRUE(isUtf8("plain"));
    EXPECT_TRUE(isUtf8("\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"));
    EXPECT_FALSE(isUtf8("\xe4"));          // Latin-1
    EXPECT_FALSE(isUtf8("\xc3"));          // cut short
    EXPECT_FALSE(isUtf8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(isUtf8("\xed\xa0\x80"));  // surrogate
}

// Newlines and backslashes survive the round trip, and the made items keep their order, which
// removeMade needs because it deletes in reverse.
TEST(ObjectRecordText, RoundTripsAwkwardValues) {
    ObjectRecord record;
    record.objectClass = "WPProgram";
    record.title = "Orvendel\nUser's Guide";
    record.setup = "OBJECTID=<X>;EXENAME=C:\\a\\n.exe";
    record.location = "C:\\Desktop\\Orvendel";
    record.path = "/h/Desktop/Orvendel/X.desktop";
    record.mimeType = "application/x-os2-ov";
    record.made = {{"mime", "/h/.local/share/mime/packages/os2-X.xml"}, {"file", "/h/a\\b\nc.desktop"}};
    ObjectRecord back;
    ASSERT_TRUE(parseRecord(recordText(record), &back));
    EXPECT_EQ(back.title, record.title);
    EXPECT_EQ(back.setup, record.setup);
    EXPECT_EQ(back.location, record.location);
    EXPECT_EQ(back.mimeType, record.mimeType);
    ASSERT_EQ(back.made.size(), 2u);
    EXPECT_EQ(back.made[1].path, "/h/a\\b\nc.desktop");
    EXPECT_FALSE(parseRecord("class=WPProgram\nbogus line\n", &back));
}
