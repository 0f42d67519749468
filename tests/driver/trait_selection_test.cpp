// The --traits list: its items, and their names and numbers against the
// traits of a data file.
#include "driver/trait_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/data.h"

namespace {

// The message parse_trait_list throws for `list`, or "" when none.
std::string parse_fault(const std::string& list) {
    // Only a thrown std::string is turned into a return value. An exception of another type passes
    // through this handler and fails the calling test.
    try {
        parse_trait_list(list);
    } catch (const std::string& fault) {
        return fault;
    }
    return "";
}

TEST(TraitList, ARangeWrittenWronglyOrANumberTooLargeIsAFaultOfTheList) {
    const struct {
        const char* list;
        const char* fault;
    } cases[] = {
        {"1-", "--traits: \"1-\" is no trait number and no range FIRST-LAST"},
        {"-1", "--traits: \"-1\" is no trait number and no range FIRST-LAST"},
        {"2,1--3", "--traits: \"1--3\" is no trait number and no range FIRST-LAST"},
        {"99999999999999999", "--traits: the trait number \"99999999999999999\" is too large"},
        {"1-2147483648", "--traits: the trait number \"2147483648\" is too large"},
        {"3-1", "--traits: the range \"3-1\" runs backwards"},
    };
    // The fault quotes the offending part, not the whole list: "2,1--3" is reported as "1--3", and
    // "1-2147483648", one above the largest int, names only its upper number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(parse_fault(c.list), c.fault);
    }
    // The largest int is a number (no data file has that many traits), and
    // names may hold digits and dashes beside other characters.
    const std::vector<trait_item> items = parse_trait_list("2147483647,Oil-2,-x");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, 2147483647);
    EXPECT_EQ(items[1].name, "Oil-2");
    EXPECT_EQ(items[2].name, "-x");
}

// Sets just the two fields that describe the traits. The count is taken from the list, so the two
// agree.
void set_traits(data& pop, const std::vector<std::string>& names) {
    pop.trait_num = static_cast<int>(names.size());
    pop.trait_names = names;
}

TEST(TraitList, NamesMatchExactlyFirstThenInAnyCase) {
    data pop;
    set_traits(pop, {"Oil", "protein", "OIL"});
    // Numbers in a list count from 1 while the result holds indices from 0, so "Protein,3" gives
    // {1, 2}. "oil" equals no name exactly and falls back to the first match in any case, index 0
    // rather than 2.
    const struct {
        const char* list;
        std::vector<int> traits;
    } cases[] = {
        {"Oil", {0}}, {"OIL", {2}}, {"oil", {0}}, {"PROTEIN", {1}}, {"Protein,3", {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(select_traits(parse_trait_list(c.list), pop, "d.txt"), c.traits);
    }
}

TEST(TraitList, ANameOfNoTraitIsRefusedWithTheNearest) {
    data pop;
    set_traits(pop, {"T1", "Yield", "Protein"});
    // In the third case T1 is a valid name, so the message has to name the second item only.
    const struct {
        const char* list;
        const char* message;
    } cases[] = {
        {"Triat1", "The trait \"Triat1\" of --traits is not in the data file \"d.txt\" (did you mean \"T1\"?)!"},
        {"Yeild", "The trait \"Yeild\" of --traits is not in the data file \"d.txt\" (did you mean \"Yield\"?)!"},
        {"T1,protien",
         "The trait \"protien\" of --traits is not in the data file \"d.txt\" (did you mean \"Protein\"?)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        try {
            select_traits(parse_trait_list(c.list), pop, "d.txt");
            // Reached only when select_traits returns normally. Without it, a wrongly accepted
            // name would let the case pass unnoticed.
            ADD_FAILURE() << "no message";
        } catch (const std::string& message) {
            EXPECT_EQ(message, c.message);
        }
    }
}

}  // namespace
