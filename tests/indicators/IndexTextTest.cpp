// The list form of the index texts: what reading and writing make of stored texts.
#include <gtest/gtest.h>

#include "indicators/IndexText.h"

namespace {

using List = std::vector<std::string>;

struct SplitCase {
    const char* Text;
    List Elements;
};

// A separator stands between two elements, so ";" gives two empty ones, while a text of blanks
// gives none. Blanks around an element are dropped; quotes keep them, and a doubled quote inside
// quotes stands for one.
TEST(IndexText, ReadsTheStoredForms) {
    const SplitCase cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"1.05;0.98", {"1.05", "0.98"}},
        {"1.1;", {"1.1", ""}},
        {";0.98", {"", "0.98"}},
        {";", {"", ""}},
        {" 1.1 ; 0.98 ", {"1.1", "0.98"}},
        {"1.1 0.98", {"1.1", "0.98"}},  // a blank ends an element too
        {"1.1\r\n0.98", {"1.1", "0.98"}},
        {"a;;b", {"a", "", "b"}},
        {"1;2;3", {"1", "2", "3"}},
        {"\"x y\";2", {"x y", "2"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"", {""}},
        {"\" \";", {" ", ""}},
        {"\"open", {"open"}},  // an unclosed quote runs to the end
        {"指数;１", {"指数", "１"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(splitIndexText(c.Text), c.Elements) << c.Text;
}

// Elements are quoted just where reading would change them. A single empty element is such a case:
// written bare it would give an empty text, which reads back as no elements. Next to a separator
// an empty element needs no quotes.
TEST(IndexText, WritesWhatReadsBackUnchanged) {
    const struct {
        List Elements;
        const char* Text;
    } cases[] = {
        {{}, ""},
        {{"1.1", "0.98"}, "1.1;0.98"},
        {{"1.1", ""}, "1.1;"},
        {{"", "0.98"}, ";0.98"},
        {{""}, "\"\""},
        {{" ", "2"}, "\" \";2"},
        {{"a;b"}, "\"a;b\""},
        {{"a\"b", "c"}, "\"a\"\"b\";c"},
        {{"x\ty", "3"}, "\"x\ty\";3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinIndexText(c.Elements), c.Text);
        EXPECT_EQ(splitIndexText(joinIndexText(c.Elements)), c.Elements) << c.Text;
    }
}

// Setting element 3 of {"a"} first fills places 1 and 2 with a blank, not an empty text, and then
// adds the value. A negative place changes nothing.
TEST(IndexText, SettingAnElementPadsTheListWithBlanks) {
    const struct {
        List Before;
        int Element;
        List After;
    } cases[] = {
        {{}, 0, {"v"}},
        {{}, 1, {" ", "v"}},
        {{"a"}, 1, {"a", "v"}},
        {{"a"}, 3, {"a", " ", " ", "v"}},
        {{"a", "b", "c"}, 1, {"a", "v", "c"}},
        {{"a"}, -1, {"a"}},
    };
    for (const auto& c : cases) {
        List list = c.Before;
        setIndexElement(list, c.Element, "v");
        EXPECT_EQ(list, c.After) << c.Element;
    }
    // Reading outside the list, on either side, gives an empty text and no error.
    EXPECT_EQ(indexElement({"a"}, 1), "");
    EXPECT_EQ(indexElement({"a"}, -1), "");
}

}  // namespace
