// Writes the seed corpora of the fuzz targets, one folder per target under OUTPUT, with the
// project's own writers: XML thesauri and the CDS/ISIS databases isisbuild makes of them,
// lexicons from the fixture word list, documents, and the RTF that the document writer makes
// of them in every display mode.
//   make_fuzz_seeds OUTPUT TESTS_DIR
#include "document/Commands.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Gzip.h"
#include "morphology/Dict.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"
#include "storage/ISISDatabase.h"
#include "storage/ISISWriter.h"
#include "storage/XmlRecordReader.h"
#include "text/StringUtils.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set by main before any seeder runs. Seed and the seeders that need temporary files build their
// paths from it, so an earlier call would write relative to the current folder.
fs::path output;

// Creates the target's folder on first use and replaces a seed of the same name, so a rerun gives
// the same set; seeds under names no longer written stay behind. Binary mode keeps NUL, CR and LF
// bytes as given.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = output / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open also tests false here, so a folder or name that cannot be
    // written ends the run through main's handler.
    if (!out) {
        throw std::runtime_error("cannot write " + (dir / name).string());
    }
}

// The text goes in unescaped. Sub relies on that to nest elements, and the entity thesaurus to
// pass "&amp;amp;" and "&e;" through, so other callers must give text that is already valid XML.
std::string Field(int tag, const std::string& text) {
    return "<Tag_" + std::to_string(tag) + ">" + text + "</Tag_" + std::to_string(tag) + ">";
}

// The subfield elements repeat the tag: Sub(250, {{'a', "X"}}) gives
// <Tag_250><Tag_250_a>X</Tag_250_a></Tag_250>. The order of the list is kept.
std::string Sub(int tag, const std::vector<std::pair<char, std::string>>& subfields) {
    std::string inner;
    for (const auto& [code, text] : subfields) {
        const std::string name = "Tag_" + std::to_string(tag) + "_" + code;
        inner += "<" + name + ">" + text + "</" + name + ">";
    }
    return Field(tag, inner);
}

std::string Record(const std::string& fields) {
    return "<RECORD>" + fields + "</RECORD>\n";
}

// Built on the first call and shared after that. The order matters: the position numbers the seeds
// of both XmlSeeds and IsisSeeds, so thesaurus0 and db0 come from the same text, and IsisSeeds
// adds its extra records to position 0.
const std::vector<std::string>& Thesauri() {
    static const std::vector<std::string> thesauri = [] {
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<THESAURUS>\n";
        // Records 6 and 7 name each other in tag 461, a cycle, and tag 550 of record 7 names 999,
        // which no record has. Keep both when editing: the other records have neither.
        const std::string full =
            head +
            Record(Field(900, "1") + Field(909, "1") + Sub(250, {{'a', "POLITIKA"}}) +
                   Sub(258, {{'a', "POLITICS"}}) + Field(251, "04")) +
            Record(Field(900, "2") + Field(909, "2") + Sub(250, {{'a', "političko djelovanje"}}) +
                   Sub(258, {{'a', "political action"}}) + Sub(561, {{'1', "1"}}) +
                   Field(251, "0406")) +
            Record(Field(900, "3") + Sub(901, {{'6', "a"}}) +
                   Sub(250, {{'a', "izbori"}, {'c', "politički"}}) + Sub(258, {{'a', "election"}}) +
                   Sub(330, {{'a', "Glasovanje građana"}}) + Sub(338, {{'a', "Voting"}}) +
                   Sub(450, {{'a', "izborni postupak"}}) + Sub(458, {{'a', "electoral process"}}) +
                   Sub(461, {{'1', "2"}}) + Sub(550, {{'1', "4"}, {'0', "vidi"}}) +
                   Sub(553, {{'1', "2"}}) + Sub(556, {{'1', "1"}}) + Sub(561, {{'1', "1"}}) +
                   Sub(562, {{'1', "2"}}) + Field(800, "ZAGLAVLJE Č")) +
            Record(Field(900, "4") + Sub(901, {{'6', "a"}}) +
                   Sub(250, {{'a', "glasački listić"}, {'b', "papirnati"}, {'d', "ž"}}) +
                   Sub(461, {{'1', "3"}}) + Sub(430, {{'1', "3"}, {'0', "prije"}}) +
                   Sub(440, {{'1', "5"}}) + Sub(522, {{'1', "3"}})) +
            Record(Field(900, "5") + Sub(901, {{'6', "n"}}) + Sub(250, {{'a', "glasanje"}}) +
                   Sub(400, {{'1', "3"}})) +
            Record(Field(900, "6") + Sub(250, {{'a', "petlja"}}) + Sub(461, {{'1', "7"}})) +
            Record(Field(900, "7") + Sub(250, {{'a', "petlja dva"}}) + Sub(461, {{'1', "6"}}) +
                   Sub(550, {{'1', "999"}})) +
            "</THESAURUS>\n";
        const std::string small = head +
                                  Record(Field(900, "12") + Sub(250, {{'a', "X"}, {'c', "Y"}}) +
                                         Sub(450, {{'a', "čuf"}})) +
                                  "</THESAURUS>\n";
        // Covers what the two above lack: predefined entities, a character reference (&#x41; is
        // "A"), an entity declared in the DTD, and a record whose elements are named "A-" instead
        // of "Tag_".
        const std::string entities =
            "<?xml version=\"1.0\"?><!DOCTYPE T [<!ENTITY e \"hello\">]>\n<T>" +
            Record(Field(900, "1") + Sub(250, {{'a', "a&amp;b&lt;&#x41;&e;"}})) +
            "<RECORD><A-900>9</A-900><A-250><A-250_a>X</A-250_a></A-250></RECORD></T>\n";
        return std::vector<std::string>{full, small, entities};
    }();
    return thesauri;
}

// A record whose directory entries share their bytes (every field on the first one, or
// overlapping the next): read as fields, such a record would multiply its data area.
void OverlapSeeds() {
    for (const bool repeated : {true, false}) {
        CISISWriter writer;
        CISISWriter::CRecord record;
        record.fields.push_back({900, "1"});
        record.fields.push_back({250, "^avoda"});
        // With the two fields above this makes 402 directory entries, numbered 0 to 401.
        for (int i = 0; i < 400; ++i) {
            record.fields.push_back({251, "^aoverlap" + std::to_string(i)});
        }
        writer.AddRecord(record);
        std::string master;
        std::string crossReference;
        writer.Build(master, crossReference);
        const auto byte = [](const std::string& s, std::size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(s[at]));
        };
        // Bytes 4 to 7 of the cross-reference file, low byte first, hold the pointer of the only
        // record. The byte helper goes through unsigned char, since a negative char would spread
        // its sign over the higher bytes.
        const auto pointer =
            static_cast<int32_t>(byte(crossReference, 4) | byte(crossReference, 5) << 8 |
                                 byte(crossReference, 6) << 16 | byte(crossReference, 7) << 24);
        const auto at = static_cast<std::size_t>(CISISDatabase::RecordPosition(pointer));
        for (std::size_t entry = 2; entry < record.fields.size(); ++entry) {
            // A directory starts 18 bytes into the record and has 6 bytes an entry, with the
            // field's position in bytes 2 and 3. For entry 2 that is at + 18 + 12 + 2 = at + 32.
            // Entries 0 and 1 keep their true positions.
            const std::size_t position = at + 18 + 6 * entry + 2;
            // Repeated: on the first field's bytes; overlapping: one byte into the one before.
            const uint32_t previous = byte(master, position - 6) | byte(master, position - 5) << 8;
            // The loop goes upwards, so the entry before has already been rewritten. If entry 1 is
            // at p, entry 2 gets p + 1, entry 3 gets p + 2 and entry 401 gets p + 400, while the
            // lengths stay as they were.
            const uint32_t value = repeated ? 0 : previous + 1;
            master[position] = static_cast<char>(value & 0xff);
            master[position + 1] = static_cast<char>(value >> 8);
        }
        const std::string name = repeated ? "overlap-repeated" : "overlap-shifted";
        for (const char* target : {"isis_loader", "isis_format"}) {
            Seed(target, name, fuzz::JoinIsis(crossReference, master));
        }
    }
}

// The database isisbuild writes for an XML thesaurus: fields in CP852.
void IsisSeeds() {
    CStringUtils::CStringConverter toCp852("UTF-8", "CP852");
    int n = 0;
    for (const std::string& xml : Thesauri()) {
        // The reader takes a path, so the text passes through a scratch file. The stream below is
        // a temporary that closes at the end of its statement, which puts the bytes on disk before
        // Read opens the file.
        const fs::path source = output / "thesaurus.xml";
        { std::ofstream(source, std::ios::binary) << xml; }
        std::vector<CXmlRecordReader::Record> records;
        CXmlRecordReader::Read(source.string(), records);
        fs::remove(source);
        CISISWriter writer;
        for (const auto& record : records) {
            CISISWriter::CRecord out;
            for (const auto& field : record) {
                // The writer's tags are int16_t, and a larger number would change in the cast.
                // Such a field is dropped, but its record is still added.
                if (field.tag >= 1 && field.tag <= 32767) {
                    out.fields.push_back(
                        {static_cast<int16_t>(field.tag), toCp852.Convert(field.text)});
                }
            }
            writer.AddRecord(std::move(out));
        }
        // Only the first database gets a record with status 1 and a deleted one, which the XML has
        // no way to express here.
        if (n == 0) {
            CISISWriter::CRecord inactive;
            inactive.fields.push_back({900, "20"});
            inactive.status = 1;
            writer.AddRecord(inactive);
            CISISWriter::CRecord deleted;
            deleted.fields.push_back({900, "21"});
            deleted.deleted = true;
            writer.AddRecord(deleted);
        }
        std::string master;
        std::string crossReference;
        writer.Build(master, crossReference);
        // Both ISIS targets get the same bytes, each database in two layouts: three thesauri make
        // twelve seeds.
        for (const char* target : {"isis_loader", "isis_format"}) {
            Seed(target, "db" + std::to_string(n), fuzz::JoinIsis(crossReference, master));
            Seed(target, "db" + std::to_string(n) + "-image",
                 fuzz::JoinIsis(crossReference, master, true));
        }
        ++n;
    }
    OverlapSeeds();
}

void XmlSeeds() {
    int n = 0;
    for (const std::string& xml : Thesauri()) {
        Seed("xml_thesaurus", "thesaurus" + std::to_string(n), xml);
        Seed("xml_thesaurus", "thesaurus" + std::to_string(n) + ".gz", fuzz::Gzip(xml, 9));
        ++n;
    }
}

// The lexicon built from the fixture list, as the target's raw (0) and gzip (1) inputs.
std::string LexiconSeeds(const fs::path& tests) {
    const std::string tsv = (tests / "data" / "lexicon-small.tsv").string();
    const std::string built = (output / "lexicon.bin.gz").string();
    // Both rounds build into the same file, so it must be unpacked before the next one overwrites
    // it.
    for (bool derive : {false, true}) {
        BuildLexicon(tsv, built, LexiconBuildOptions{derive});
        const std::string raw = fuzz::Gunzip(built);
        const std::string name = derive ? "derived" : "small";
        // The target reads the first byte as its switch and compresses the rest itself when it is
        // odd, so both seeds carry the unpacked text. The count constructor is needed because the
        // literal "\0" would make an empty string.
        Seed("lexicon", name + "-raw", std::string(1, '\0') + raw);
        Seed("lexicon", name + "-gzip", std::string(1, '\1') + raw);
    }
    // The loop leaves the derived lexicon at this path. DocumentSeeds gets one built with the
    // default options instead, and the caller removes the file.
    BuildLexicon(tsv, built, {});
    return built;
}

const std::vector<std::string>& Documents() {
    // The first document has braces and a backslash, which RTF must escape, and a CR LF inside a
    // paragraph. The second has no styles at all. The third uses style number 9 with a single
    // class defined, beside CDATA and a comment.
    static const std::vector<std::string> documents = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc><h1 styleNum=\"1\">Knjiga o kući</h1>\n"
        "<p styleNum=\"2\">Dobar dan. Pišem knjigu {} \\ o kući, dobra kuća; dana 12.</p>\n"
        "<p styleNum=\"3\">Kuće <b styleNum=\"2\">dana</b> piše\r\npisanje</p>\n"
        "<styles><class><fontFamily>Arial</fontFamily><fontSize>16</fontSize>"
        "<fontColor>red</fontColor><align> Center</align><htmlTag>h1</htmlTag></class>"
        "<class><fontSize>12</fontSize><align>justify</align><htmlTag>p</htmlTag></class>"
        "<class num=\"3\"><htmlTag>SPAN</htmlTag></class></styles></doc>\n",
        "<d>je dobar dan</d>",
        "<d><p styleNum=\"1\">a &amp; b &lt; c <![CDATA[knjige]]><!-- x --> knjizi</p>"
        "<p styleNum=\"9\">dobro</p><styles><class num=\"1\"><htmlTag>span</htmlTag></class>"
        "</styles></d>",
    };
    return documents;
}

void DocumentSeeds(const std::string& lexiconPath) {
    const CPopuni lexicon(lexiconPath.c_str(), nullptr);
    const char trailers[] = {'>', ' ', '\t', '\n', '\r'};
    int n = 0;
    for (const std::string& xml : Documents()) {
        for (char trailer : trailers) {
            std::string seed = xml;
            // A text that already ends in the trailer is kept as it is. The first document ends in
            // a newline, so its ">" seed has a stray ">" after the root element; the other two end
            // in ">" and stay unchanged for it. The name carries the character code, as in
            // doc0-62.
            if (seed.back() != trailer) {
                seed += trailer;
            }
            Seed("document", "doc" + std::to_string(n) + "-" + std::to_string(int(trailer)), seed);
        }
        // A document may be gzip-compressed.
        Seed("document", "doc" + std::to_string(n) + ".gz", fuzz::Gzip(xml, 9));
        // Commands and the tree both read this file, so it can go only after parse.
        const fs::path path = output / "doc.xml";
        { std::ofstream(path, std::ios::binary) << xml; }
        const Commands commands(path.string());
        CDict dict;
        CXmlTree tree(commands, lexicon);
        tree.parse(path.string(), dict);
        fs::remove(path);
        const fs::path rtfPath = output / "view.rtf";
        // The bound must match the five entries of modes. The form "dan" occurs in the first two
        // documents, and forms of the lemma "knjiga" in the first and third.
        for (int mode = 0; mode < 5; ++mode) {
            CRtfTraversal writer(rtfPath.string(), commands, dict);
            const CRtfTraversal::Mode modes[] = {{},
                                                 CRtfTraversal::Mode::grey(),
                                                 CRtfTraversal::Mode::lemmas(),
                                                 CRtfTraversal::Mode::form("dan"),
                                                 CRtfTraversal::Mode::lemma("knjiga")};
            writer.render(tree, dict, modes[mode]);
            Seed("rtf_reader", "doc" + std::to_string(n) + "-mode" + std::to_string(mode),
                 writer.rtf());
        }
        fs::remove(rtfPath);
        ++n;
    }
    Seed("rtf_reader", "controls",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red1\\green2\\blue3;}"
         "{\\*\\generator x;}\\pard\\qc\\li200\\fi-100\\b bold\\b0\\i\\ul x\\plain\\fs22"
         "\\cf1\\highlight1\\cb1 a\\line b\\tab c\\'e8\\uc1\\u269?\\u-10000?{\\pict ff}\\par}");
}

void RecordSeeds() {
    Seed("record", "record",
         "id\tstate\tterm\tvia\n10078\tchosen\tzaštita voda\t10078 80002\n"
         "10092\trejected\tvoda\t\n");
    // A byte order mark, CR LF line ends, a row with two of the four columns and an empty last
    // line.
    Seed("record", "record-crlf", "\xEF\xBB\xBFid\tstate\tterm\tvia\r\n1\tchosen\r\n\r\n");
}

// Thesauri of a few lines for the term index: terms, UF lines, non-descriptors, a comma and
// a qualifier, and words with several lemmas many times over.
void TermIndexSeeds() {
    // The target uses the same bytes as terms and as the document, so the last line is both a long
    // term and the text in which the terms above it are found.
    Seed("term_index", "terms",
         "knjiga\n\tknjige\ndobar dan\n>dan, dobar\nkuća (obiteljska)\nkuća\nKnjiga o kući. "
         "Dobar dan, knjige; kuće 12 kuća.\n");
    std::string repeated;
    for (int i = 0; i < 64; ++i) {
        repeated += "kuće ";
    }
    // Two equal lines of 64 words, each a term as well as a paragraph.
    Seed("term_index", "repeated", repeated + "\n" + repeated + "\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_fuzz_seeds OUTPUT TESTS_DIR\n", stderr);
        return 2;
    }
    try {
        output = argv[1];
        fs::create_directories(output);
        XmlSeeds();
        IsisSeeds();
        // DocumentSeeds loads the lexicon from this path, so the file is removed only after it
        // returns. An exception on the way gives exit code 1 and leaves the seeds written so far.
        const std::string lexicon = LexiconSeeds(argv[2]);
        DocumentSeeds(lexicon);
        TermIndexSeeds();
        fs::remove(lexicon);
        RecordSeeds();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
