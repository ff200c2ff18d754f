#include "document/Commands.h"

#include <cstring>
#include <limits>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "text/StringUtils.h"

MyString::MyString(const char* text) : MyString(text, text ? std::strlen(text) : 0) {}

MyString::MyString(const char* text, std::size_t length) {
    if (!text) {
        return;
    }
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        length = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    }
    buffer.reset(new char[length + 1]);
    std::memcpy(buffer.get(), text, length);
    buffer[length] = '\0';
    size = static_cast<int32_t>(length);
}

MyString::MyString(const MyString& other) {
    if (other.buffer) {
        *this = MyString(other.buffer.get(), static_cast<std::size_t>(other.size));
    }
}

MyString& MyString::operator=(const MyString& other) {
    if (this != &other) {
        MyString copy(other);
        buffer = std::move(copy.buffer);
        size = copy.size;
    }
    return *this;
}

bool MyString::equalsIgnoreCase(const MyString& other) const {
    if (!buffer || !other.buffer || size != other.size) {
        return false;
    }
    for (int32_t i = 0; i < size; ++i) {
        if (CStringUtils::isoLower[static_cast<unsigned char>(buffer[i])] !=
            CStringUtils::isoLower[static_cast<unsigned char>(other.buffer[i])]) {
            return false;
        }
    }
    return true;
}

MyString MyString::trim(const char* chars) const {
    if (!buffer) {
        return MyString();
    }
    int32_t from = 0;
    int32_t to = size;
    auto strip = [chars](char c) { return c != '\0' && std::strchr(chars, c) != nullptr; };
    while (from < to && strip(buffer[from])) {
        ++from;
    }
    while (to > from && strip(buffer[to - 1])) {
        --to;
    }
    return MyString(buffer.get() + from, static_cast<std::size_t>(to - from));
}

namespace {

bool named(const xmlNode* node, const char* name) {
    return (node->type == XML_ELEMENT_NODE) && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// "num": an optionally signed decimal integer and nothing else; 0 otherwise.
int32_t parseCount(const xmlChar* value) {
    if (!value) {
        return 0;
    }
    const char* p = reinterpret_cast<const char*>(value);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == '\0') {
        return 0;
    }
    int64_t n = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return 0;
        }
        n = n * 10 + (*p - '0');
        if (n > std::numeric_limits<int32_t>::max()) {
            return 0;
        }
    }
    return negative ? 0 : static_cast<int32_t>(n);
}

// Text content of a node list with entity references replaced. The amount of text that
// entities may produce is bounded, whatever the document declares.
constexpr std::size_t maxValueBytes = 1u << 16;
constexpr int maxEntityDepth = 8;

void gatherText(xmlDoc* doc, const xmlNode* node, int depth, std::string& out) {
    for (; node && out.size() < maxValueBytes; node = node->next) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (node->content) {
                out.append(reinterpret_cast<const char*>(node->content));
            }
            break;
        case XML_ENTITY_REF_NODE:
            if (depth < maxEntityDepth) {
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
    if (out.size() > maxValueBytes) {
        out.resize(maxValueBytes);
    }
}

const StyleClass emptyStyle;

} // namespace

Commands::Commands(const std::string& fileName) {
    // Nothing from outside the file is loaded: no network, no DTD, entities left as
    // references (expanded above, bounded).
    xmlDoc* doc = xmlReadFile(fileName.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        return;
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    const xmlNode* section = root ? xmlGetLastChild(root) : nullptr;
    if (section) {
        const xmlNode* last = named(section, "class") ? section : xmlGetLastChild(section);
        if (last && last->type == XML_ELEMENT_NODE) {
            xmlChar* num = xmlGetProp(last, reinterpret_cast<const xmlChar*>("num"));
            styleCount = parseCount(num);
            xmlFree(num);
        }
    }
    int32_t i = 0;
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
}

const StyleClass& Commands::item(int32_t index) const {
    if (index < 0 || index >= styleCount || static_cast<std::size_t>(index) >= styles.size()) {
        return emptyStyle;
    }
    return styles[static_cast<std::size_t>(index)];
}
