/*
 * Checks how SafeXml drives libxml2, both streaming to SAX callbacks and building a tree. Cases
 * that need a file write it with WorkFile, then pass it to Stream, which fills a CText, or to
 * ReadTree. They compare the status or the tree, the collected errors and, where silence matters,
 * the captured stderr. The rest test the parts directly: entity lookup, the scope that swaps
 * libxml2's process settings, and the attribute limit.
 */
#include "xml/SafeXml.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Returns the path of the file written. The same name within one test overwrites the earlier file,
// which lets a loop reuse "in.xml" for each case.
std::string WorkFile(const std::string& name, const std::string& content) {
    // Under this build and per case: cases run in processes of their own, side by side.
    const auto dir =
        std::filesystem::path(LUMO_BINARY_DIR) / "test-work" /
        ("safexml-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The text of every character event, and the elements seen.
struct CText {
    // Appended to, not assigned, because libxml2 may deliver one run of text in several calls.
    std::string text;
    int elements = 0;
};

// The text libxml2 passes is not null-terminated, so only `length` says where it ends.
void OnCharacters(void* user, const xmlChar* text, int length) {
    static_cast<CText*>(user)->text.append(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(length));
}

void OnStart(void* user, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
             int, const xmlChar**) {
    ++static_cast<CText*>(user)->elements;
}

SafeXml::CResult Stream(const std::string& path, CText& seen,
                        SafeXml::OtherEntities others = SafeXml::OtherEntities::kEmpty) {
    // Uninitialised until InitHandler fills it, so that call has to come before the two callbacks
    // are set; the other way round it could overwrite them.
    xmlSAXHandler handler;
    SafeXml::InitHandler(handler, others);
    handler.startElementNs = OnStart;
    handler.characters = OnCharacters;
    return SafeXml::ParseFile(path, handler, &seen);
}

// Whatever goes wrong, libxml2 prints nothing: its first message comes back as one line.
TEST(SafeXml, FailuresAreCollectedNotPrinted) {
    // A real, readable file: if an entity pointing to it were loaded, "GEHEIM" would turn up in
    // the text instead of the expected empty string.
    const std::string secret = WorkFile("secret.txt", "GEHEIM");
    // The second entity needs no further file. Were the DTD read, &word; would give "w", so empty
    // text shows that the DTD itself stays unread.
    const std::string dtd =
        WorkFile("ext.dtd", "<!ENTITY leak SYSTEM \"" + secret + "\"><!ENTITY word 'w'>");
    struct Case {
        const char* name;
        std::string xml;
        int status; // 0 well-formed, 1 an error, -1 unreadable
        std::string text;
        std::string first; // the start of the first message
    } cases[] = {
        {"mismatched tags", "<a>\n<b></a>", 1, "\n", "line 2: "},
        {"cut off", "<a><b>x", 1, "x", "line 1: "},
        {"not XML at all", "\x01\x02garbage", 1, "", "line 1: "},
        {"external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + secret + "\">]><a>&x;</a>", 0, "",
         ""},
        {"external DTD", "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>&leak;&word;</a>", 0, "", ""},
        {"remote DTD", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/x.dtd\"><a>&amp;</a>", 0, "&", ""},
        {"undeclared entity", "<a>&nbsp;&lt;</a>", 0, "<", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CText seen;
        CaptureStderr();
        const SafeXml::CResult result = Stream(WorkFile("in.xml", c.xml), seen);
        EXPECT_EQ(GetCapturedStderr(), "");
        // Positive statuses are folded into 1, so the table does not depend on which error it was;
        // 0 and -1 are compared as they are.
        EXPECT_EQ(result.status > 0 ? 1 : result.status, c.status);
        // Text delivered before the error still counts: "<a><b>x" fails, yet "x" has been seen.
        EXPECT_EQ(seen.text, c.text);
        // Only the start is compared, which leaves libxml2's own wording free. An empty `first`
        // matches whatever is there, so the next check is the one that demands no errors.
        EXPECT_EQ(result.errors.First().substr(0, c.first.size()), c.first);
        EXPECT_EQ(result.errors.Any(), c.status != 0);
        EXPECT_EQ(result.errors.First().find('\n'), std::string::npos);
    }
}

TEST(SafeXml, UnreadableInputIsMinusOneAndQuiet) {
    // WorkFile is called for the directory it creates; the directory itself then serves as the
    // second unreadable path.
    const auto dir = std::filesystem::path(WorkFile("x", "")).parent_path();
    for (const std::string& path : {(dir / "missing.xml").string(), dir.string()}) {
        SCOPED_TRACE(path);
        CText seen;
        CaptureStderr();
        EXPECT_EQ(Stream(path, seen).status, -1);
        SafeXml::CErrors errors;
        // The tree reader has to fail just as quietly, so it runs within the same capture.
        EXPECT_EQ(SafeXml::ReadTree(path, errors), nullptr);
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}

// libxml2 refuses a text node over 10 MB in a tree; it says so to us, not on the terminal.
TEST(SafeXml, HugeTextNodeInATreeIsQuiet) {
    // 10 << 20 is 10,485,760, so with 100 more the text is 10,485,860 bytes long.
    const std::string path =
        WorkFile("huge.xml", "<a>" + std::string((std::size_t{10} << 20) + 100, 'x') + "</a>");
    SafeXml::CErrors errors;
    CaptureStderr();
    xmlDocPtr document = SafeXml::ReadTree(path, errors);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(document, nullptr);
    // xmlFreeDoc accepts null; the call matters when the expectation above fails and there is a
    // tree to release.
    xmlFreeDoc(document);
    EXPECT_TRUE(errors.Any());
    // Keeps a file of over ten megabytes from staying in the build tree.
    std::filesystem::remove(path);
}

TEST(SafeXml, TreeKeepsDeclaredEntitiesAsReferences) {
    const std::string path =
        WorkFile("tree.xml", "<!DOCTYPE a [<!ENTITY e 'eee'>]><a>&e;&amp;<b/></a>");
    SafeXml::CErrors errors;
    xmlDocPtr document = SafeXml::ReadTree(path, errors);
    ASSERT_NE(document, nullptr);
    // The root's first child must be the reference &e; itself; had it been expanded, a text node
    // with "eee" would stand here.
    const xmlNode* first = xmlDocGetRootElement(document)->children;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, XML_ENTITY_REF_NODE);
    EXPECT_STREQ(reinterpret_cast<const char*>(first->name), "e");
    xmlFreeDoc(document);
    EXPECT_FALSE(errors.Any());
}

TEST(SafeXml, EntitiesAreAnsweredByOneFunction) {
    const auto name = [](const char* n) { return reinterpret_cast<const xmlChar*>(n); };
    using SafeXml::OtherEntities;
    // A predefined entity such as amp must resolve whatever is asked for the others, even with no
    // parser context.
    for (OtherEntities others :
         {OtherEntities::kUndefined, OtherEntities::kEmpty, OtherEntities::kDeclared}) {
        const xmlEntityPtr amp = SafeXml::ResolveEntity(nullptr, name("amp"), others);
        ASSERT_NE(amp, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(amp->content), "&");
    }
    // Without a context no declaration can be found for nbsp, so kUndefined and kDeclared both
    // give null, while kEmpty gives an entity of length 0.
    EXPECT_EQ(SafeXml::ResolveEntity(nullptr, name("nbsp"), OtherEntities::kUndefined), nullptr);
    EXPECT_EQ(SafeXml::ResolveEntity(nullptr, name("nbsp"), OtherEntities::kDeclared), nullptr);
    const xmlEntityPtr empty = SafeXml::ResolveEntity(nullptr, name("nbsp"), OtherEntities::kEmpty);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0);
}

// A parse leaves the process's libxml2 settings as it found them.
TEST(SafeXml, ScopeRestoresLoaderAndHandlers) {
    const xmlExternalEntityLoader loader = xmlGetExternalEntityLoader();
    const xmlStructuredErrorFunc structured = xmlStructuredError;
    // The generic handler is compared only after the scope; inside it, just the loader and the
    // structured handler are required to differ.
    const xmlGenericErrorFunc generic = xmlGenericError;
    {
        // Declared before the scope so that it outlives it: locals are destroyed in reverse order.
        SafeXml::CErrors errors;
        SafeXml::CParseScope scope(errors);
        EXPECT_NE(xmlGetExternalEntityLoader(), loader);
        EXPECT_NE(xmlStructuredError, structured);
    }
    EXPECT_EQ(xmlGetExternalEntityLoader(), loader);
    EXPECT_EQ(xmlStructuredError, structured);
    EXPECT_EQ(xmlGenericError, generic);
}

// Only the attributes of start tags count, wherever the bytes are cut.
TEST(SafeXml, AttributeLimitCountsStartTagsOnly) {
    std::string many = "<e";
    // The <= makes one attribute more than the limit: with a limit of 10000, a0 to a10000 are
    // 10001.
    for (int i = 0; i <= SafeXml::kMostAttributes; ++i) {
        many += " a" + std::to_string(i) + "='='";
    }
    many += "/>";
    // More equals signs than the limit allows, so counting them outside a start tag, or inside
    // quotes, would refuse the input.
    const std::string equals(SafeXml::kMostAttributes + 5, '=');
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"one attribute too many", "<d>" + many + "</d>", true},
        {"equals signs in quotes", "<d><e a=\"" + equals + "\" b='" + equals + "'/></d>", false},
        {"in text", "<d>" + equals + "</d>", false},
        {"in a comment", "<d><!-- <e " + equals + " --->" + "</d>", false},
        {"in a CDATA section", "<d><![CDATA[<e " + equals + "]]]></d>", false},
        {"in a processing instruction", "<?pi <e " + equals + "?><d/>", false},
        {"in a declaration", "<!DOCTYPE d [<!ENTITY x '<e " + equals + "'>]><d/>", false},
        {"in an end tag", "<d></d " + equals + ">", false},
        {"after a comment", "<d><!---->" + many + "</d>", true},
    };
    for (const Case& c : cases) {
        // One-byte pieces cut between every two bytes, seven-byte pieces cut at scattered places,
        // and the last size passes the input whole. The scanner therefore has to carry its state
        // from call to call.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, c.bytes.size()}) {
            SafeXml::CAttributeLimit limit;
            bool passed = true;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
                // Keeps only the last call's answer, so once the limit is passed Scan must go on
                // returning false for the pieces that follow.
                passed = limit.Scan(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
            }
            EXPECT_EQ(!passed, c.refused) << c.what << ", pieces of " << piece;
            EXPECT_EQ(limit.Exceeded(), c.refused) << c.what << ", pieces of " << piece;
        }
    }

    // A parse stops there, with the limit as its first message.
    CText seen;
    const SafeXml::CResult result = Stream(WorkFile("many.xml", "<d>" + many + "</d>"), seen);
    EXPECT_GT(result.status, 0);
    EXPECT_EQ(result.errors.First(), "an element has more than 10000 attributes");
    SafeXml::CErrors errors;
    // Reading a tree must stop at the same limit, giving no document and the same first message.
    EXPECT_EQ(SafeXml::ReadTree(WorkFile("many.xml", "<d>" + many + "</d>"), errors), nullptr);
    EXPECT_EQ(errors.First(), "an element has more than 10000 attributes");
}

} // namespace
