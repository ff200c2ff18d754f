/*
 * Formats table rows as CSV, TSV or JSON Lines text and leaves the writing to the caller. The
 * format is fixed at construction along with the column names, which set the most fields a row may
 * have and serve as the keys in JSON. Header and Row pass each text through the escaping helper of
 * the chosen format.
 */
#include "util/TableText.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    // Inner quotes are doubled: a"b becomes "a""b".
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string TsvField(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c; // UTF-8 passes as it is
        }
    }
    return out + '"';
}

} // namespace

CTableText::CTableText(TableFormat tableFormat, std::vector<std::string> header)
    : format(tableFormat), names(std::move(header)) {}

std::string CTableText::Header() const {
    if (format != TableFormat::Csv) {
        return {};
    }
    std::string row;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            row += ',';
        }
        row += CsvField(names[i]);
    }
    return row + "\r\n";
}

std::string CTableText::Row(const std::vector<Field>& fields) const {
    // A row with fewer fields than names is not padded: CSV and TSV rows come out shorter, and a
    // JSON object lacks the last keys.
    const std::size_t count = std::min(fields.size(), names.size());
    std::string row;
    switch (format) {
    case TableFormat::Csv:
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                row += ',';
            }
            row += CsvField(fields[i].text);
        }
        return row + "\r\n";
    case TableFormat::Tsv:
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                row += '\t';
            }
            row += TsvField(fields[i].text);
        }
        return row + "\n";
    case TableFormat::Jsonl:
        row = "{";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                row += ',';
            }
            row += JsonString(names[i]);
            row += ':';
            // A number is copied without any check, so its text must already be a valid JSON
            // number, with a point and not a decimal comma.
            row += fields[i].number ? fields[i].text : JsonString(fields[i].text);
        }
        return row + "}\n";
    }
    return row;
}

bool CTableText::Parse(std::string_view name, TableFormat& out) {
    if (name == "csv") {
        out = TableFormat::Csv;
    } else if (name == "tsv") {
        out = TableFormat::Tsv;
    } else if (name == "jsonl") {
        out = TableFormat::Jsonl;
    } else {
        return false;
    }
    return true;
}
