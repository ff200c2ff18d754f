/*
 * Builds the style table by loading the whole document as a libxml2 tree;
 * CXmlTree::parseWithStyles turns to it when its streaming reader's finish() returns false. The
 * root's last child is taken as the table, and the count comes from the "num" of the last class,
 * not from counting. Each class element then fills one StyleClass, with field text collected by a
 * bounded recursive walk. A document that cannot be loaded yields a table with its problem set.
 */
#include "document/StyleTableReader.h"

#include "xml/SafeXml.h"

#include <libxml/tree.h>

namespace {

using StyleTableReader::kMaxValueBytes;
using StyleTableReader::parseCount;

bool named(const xmlNode* node, const char* name) {
    return (node->type == XML_ELEMENT_NODE) && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Text content of a node list with entity references replaced. The amount of text that
// entities may produce is bounded (kMaxValueBytes), whatever the document declares.
constexpr int kMaxEntityDepth = 8;

// All levels of the recursion append to the same `out`, so the size limit covers the whole value.
// Child elements add nothing: <align>a<b>c</b></align> gives "a".
void gatherText(xmlDoc* doc, const xmlNode* node, int depth, std::string& out) {
    for (; node && out.size() < kMaxValueBytes; node = node->next) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (node->content) {
                out.append(reinterpret_cast<const char*>(node->content));
            }
            break;
        case XML_ENTITY_REF_NODE:
            // The size limit alone would not end an entity that refers only to itself, as it adds
            // no text. References at depths 0 to 7 are followed; at 8 they are dropped.
            if (depth < kMaxEntityDepth) {
                const xmlEntity* ent = xmlGetDocEntity(doc, node->name);
                if (ent && ent->etype == XML_INTERNAL_GENERAL_ENTITY) {
                    gatherText(doc, ent->children, depth + 1, out);
                }
            }
            break;
        default:
            break;
        }
    }
    // The loop tests the size only between nodes, so one long node can overshoot.
    if (out.size() > kMaxValueBytes) {
        out.resize(kMaxValueBytes);
    }
}

} // namespace

StyleTableReader::Table StyleTableReader::readTree(const std::string& fileName) {
    Table table;
    int32_t& styleCount = table.count;
    std::vector<StyleClass>& styles = table.styles;
    // Nothing from outside the file is loaded: no network, no DTD, entities left as
    // references (expanded above, bounded).
    SafeXml::CErrors errors;
    xmlDoc* doc = SafeXml::ReadTree(fileName, errors);
    if (!doc) {
        table.problem = errors.Any() ? errors.First() : "datoteka se ne može pročitati";
        return table;
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    const xmlNode* section = root ? xmlGetLastChild(root) : nullptr;
    if (section) {
        const xmlNode* last = named(section, "class") ? section : xmlGetLastChild(section);
        if (last && last->type == XML_ELEMENT_NODE) {
            // xmlGetProp returns a copy to be freed here, or null without a "num".
            xmlChar* num = xmlGetProp(last, reinterpret_cast<const xmlChar*>("num"));
            styleCount = parseCount(num);
            xmlFree(num);
        }
    }
    int32_t i = 0;
    // The count is only an upper limit: with a count of 5 and three class elements, `styles` gets
    // 3 entries while `count` stays 5.
    for (const xmlNode* c = section ? section->children : nullptr; c && i < styleCount;
         c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !named(c, "class")) {
            continue;
        }
        styles.emplace_back();
        StyleClass& style = styles.back();
        for (const xmlNode* p = c->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) {
                continue;
            }
            // A field given twice keeps its later value.
            MyString* target = named(p, "fontFamily")  ? &style.fontFamily
                               : named(p, "fontSize")  ? &style.fontSize
                               : named(p, "fontColor") ? &style.fontColor
                               : named(p, "align")     ? &style.align
                               : named(p, "htmlTag")   ? &style.htmlTag
                                                       : nullptr;
            if (!target) {
                continue;
            }
            std::string value;
            gatherText(doc, p->children, 0, value);
            *target = MyString(value.c_str(), value.size()).trim(" ");
        }
        ++i;
    }
    xmlFreeDoc(doc);
    return table;
}
