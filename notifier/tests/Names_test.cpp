// Names as people type them: case folding beyond A-Z, accents, blanks,
// names that are not UTF-8, and the close names to suggest.

#include <gtest/gtest.h>

#include <string>

#include "Names.h"

TEST(NamesTest, FoldedNamesAreTheSameWhateverTheCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Françoise", "FRANÇOISE", true},
        {"Françoise", "franc\xCC\xA7oise", true},  // decomposed: c and a combining cedilla
        {"Straße", "STRASSE", true},
        {"Ĳsbrand Øre", "ĳsbrand øre", true},
        {"Ελένη", "ΕΛΈΝΗ", true},
        {"Οδυσσέας", "ΟΔΥΣΣΈΑΣ", true},  // final sigma
        {"Жанна Иванова", "жанна иванова", true},
        {"  Ada   Example ", "ada example", true},
        {"\x87" "a", "ça", true},  // code page 437 byte 0x87 is ç, as the window shows it
        {"Francoise", "Françoise", false},
        {"Ahmed", "Ahmed Benali", false},
        {"Ann", "Anne", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldedName(c.a) == foldedName(c.b), c.same) << c.a << " / " << c.b;
}

TEST(NamesTest, CloseNamesDifferInAccentsOrBeginWithWhatWasTyped) {
    struct Case {
        const char* name;
        const char* typed;
        bool close;
    };
    const Case cases[] = {
        {"Françoise", "Francoise", true},  {"Łukasz Żółć", "lukasz zolc", true}, {"Ærøskøbing", "aeroskobing", true},
        {"Ahmed Benali", "Ahmed", true},   {"Ahmed Benali", "benali", true},     {"Ahmed Benali", "ahm", true},
        {"Ahmed Benali", "Bena li", false}, {"Ahmed Benali", "hmed", false},      {"Ada", "", false},
        {"Ada", "Adam", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isCloseName(c.name, c.typed), c.close) << c.name << " / " << c.typed;
}

TEST(NamesTest, TableIsSortedAndFoldsToLowerCase) {
    for (int i = 1; i < nameFoldingCount; ++i) ASSERT_LT(nameFoldings[i - 1].code, nameFoldings[i].code);
    EXPECT_EQ(plainName("ÀÉÎÕÜ"), "aeiou");
    EXPECT_EQ(foldedName("ẞ"), "ss");
}
