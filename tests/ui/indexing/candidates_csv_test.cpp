// The exported list: one header row, then one row per candidate in rank order, a term with a
// comma, a quote or a line break quoted as spreadsheets read it back.
#include "ui/indexing/SuggestionsForm.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(CandidatesCsv, QuotesWhatWouldSplitARow) {
    const std::vector<TCandidateModel::Row> rows = {
        {10078, 2, 3.7037, "zaštita voda"},
        {10031, 1, 2.5, "škola, osnovna"},
        {10012, 3, 0.25, "\"Natura 2000\""},
        {10013, 1, 1, "dva\nretka"},
    };
    EXPECT_EQ(CandidatesCsv(rows), "rank,id,term,count,score\r\n"
                                   "1,10078,zaštita voda,2,3.704\r\n"
                                   "2,10031,\"škola, osnovna\",1,2.500\r\n"
                                   "3,10012,\"\"\"Natura 2000\"\"\",3,0.250\r\n"
                                   "4,10013,\"dva\nretka\",1,1.000\r\n");
    EXPECT_EQ(CandidatesCsv({}), "rank,id,term,count,score\r\n");
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
