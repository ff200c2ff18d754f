/*
 * Pins the exact bytes that CTableText gives for a header and a row in CSV, TSV and JSONL, and the
 * way Parse reads a format's name.
 */
#include "util/TableText.h"

#include <gtest/gtest.h>

TEST(TableText, OneRowInEachFormat) {
    // The comma, quotes, tab and line feed make each format quote, replace or escape something;
    // the field flagged true must come out bare, even in JSONL.
    const std::vector<CTableText::Field> row = {
        {"a,b \"c\"", false}, {"x\ty\nz", false}, {"3.250", true}};
    const struct {
        TableFormat format;
        const char* header;
        const char* row;
    } cases[] = {
        {TableFormat::Csv, "term,other,score\r\n", "\"a,b \"\"c\"\"\",\"x\ty\nz\",3.250\r\n"},
        {TableFormat::Tsv, "", "a,b \"c\"\tx y z\t3.250\n"},
        {TableFormat::Jsonl, "",
         "{\"term\":\"a,b \\\"c\\\"\",\"other\":\"x\\u0009y\\u000az\",\"score\":3.250}\n"},
    };
    for (const auto& c : cases) {
        const CTableText table(c.format, {"term", "other", "score"});
        EXPECT_EQ(table.Header(), c.header);
        EXPECT_EQ(table.Row(row), c.row);
    }
    // Starts as another format, so the check below shows that Parse wrote to it.
    TableFormat format = TableFormat::Csv;
    EXPECT_TRUE(CTableText::Parse("jsonl", format));
    EXPECT_EQ(format, TableFormat::Jsonl);
    EXPECT_FALSE(CTableText::Parse("xlsx", format));
}
