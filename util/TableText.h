#pragma once

#include <string>
#include <string_view>
#include <vector>

// Rows of text fields written as a table file. The one writer of every export:
//   Csv    header row, fields quoted when they hold a comma, quote or line break, CRLF ends
//   Tsv    no header (like every other listing), a TAB or line break in a field becomes a space
//   Jsonl  one object per row keyed by the header names, every value a string or a number
enum class TableFormat { Csv, Tsv, Jsonl };

class CTableText {
public:
    // A field that is a number goes into JSON unquoted.
    struct Field {
        std::string text;
        bool number = false;
    };

    CTableText(TableFormat format, std::vector<std::string> header);

    // The header row (empty for Tsv and Jsonl).
    std::string Header() const;
    // One row, with its line end; fields beyond the header's names are dropped.
    std::string Row(const std::vector<Field>& fields) const;

    // "csv", "tsv", "jsonl"; false for anything else.
    static bool Parse(std::string_view name, TableFormat& format);

private:
    TableFormat format;
    std::vector<std::string> names;
};

// What spreadsheet programs need to read a CSV file as UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
