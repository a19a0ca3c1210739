/*
 * Builds an in-memory tree of an XML document with expat: its callbacks add one node per element
 * to a deque, link it under the element still open and append character data to it. Names, text
 * and attributes live in an arena owned by the parser, so the tree lives exactly as long as the
 * parser. The encoding given is used only when the first piece shows no declared encoding or
 * byte-order mark. Parsing stops on entity declarations, attribute defaults, or more elements than
 * the bytes read allow, and each of these two stops has its own error code.
 */
#include "xmltree.h"

#include <strings.h>

#include <cstring>
#include <deque>
#include <expat.h>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

// Strings from the parser's arena: a directory of thousands of stations is a few large
// allocations, and freeing the tree is freeing the arena.
struct XMLTreeNode::Content {
    using String = std::pmr::string;
    String name;
    String data;
    std::pmr::vector<std::pair<String, String>> attributes;
    explicit Content(std::pmr::memory_resource *arena) : name(arena), data(arena), attributes(arena)
    {
    }
};

XMLTreeNode::XMLTreeNode(XMLTreeNode *parent, Content *content) : parent(parent), content(content)
{
}

XMLTreeNode::~XMLTreeNode() = default;

void XMLTreeNode::appendChild(XMLTreeNode *node)
{
    // Keeping the last child makes each append constant time and keeps siblings in document order:
    // the first append sets child, later ones chain through next.
    if (lastChild)
        lastChild->next = node;
    else
        child = node;
    lastChild = node;
}

void XMLTreeNode::appendData(const char *text, int length)
{
    // Expat may hand one run of text over in several calls, and text after a child closes lands
    // here too, so the data is all of the element's own text joined in order.
    content->data.append(text, length);
}

const char *XMLTreeNode::GetType() const
{
    return content->name.c_str();
}

const char *XMLTreeNode::GetData() const
{
    return content->data.c_str();
}

const char *XMLTreeNode::GetAttributeValue(const char *name) const
{
    if (!name)
        return nullptr;
    // The comparison is exact and case-sensitive; the first attribute of that name wins, and a
    // null name or no match gives null.
    for (const auto &attribute : content->attributes)
        if (attribute.first == name)
            return attribute.second.c_str();
    return nullptr;
}

const char *XMLTreeNode::GetAttributeValueIgnoringCase(const char *name) const
{
    if (!name)
        return nullptr;
    for (const auto &attribute : content->attributes)
        if (strcasecmp(attribute.first.c_str(), name) == 0)
            return attribute.second.c_str();
    return nullptr;
}

int XMLTreeNode::GetAttributeCount() const
{
    return static_cast<int>(content->attributes.size());
}

const char *XMLTreeNode::GetAttributeName(int i) const
{
    if (i < 0 || i >= GetAttributeCount())
        return nullptr;
    return content->attributes[i].first.c_str();
}

const char *XMLTreeNode::GetAttributeValueAt(int i) const
{
    if (i < 0 || i >= GetAttributeCount())
        return nullptr;
    return content->attributes[i].second.c_str();
}

struct XMLTreeParser::Impl {
    // First, so that it outlives the nodes whose contents it holds.
    std::pmr::monotonic_buffer_resource arena{64 * 1024};
    std::string encoding;
    bool hasEncoding = false;
    XML_Parser parser = nullptr;
    // Every node of the tree, in document order; a flat container frees any depth of nesting
    // without recursion.
    std::deque<XMLTreeNode> nodes;
    // The first element started; it stays null until then, or when parsing stopped before any
    // element.
    XMLTreeNode *root = nullptr;
    // The element whose end tag has not come yet; at that end its parent becomes current again.
    XMLTreeNode *currentNode = nullptr;
    bool declarationsRefused = false;
    bool tooManyElements = false;
    long elements = 0;

    ~Impl()
    {
        if (parser)
            XML_ParserFree(parser);
    }

    void create(const char *text, int length);

    static void startElement(void *userData, const XML_Char *name, const XML_Char **attributes)
    {
        auto *self = static_cast<Impl *>(userData);
        // The allowance grows with the byte offset, freeElements plus one per bytesPerElement
        // bytes read, so a short document packed with empty tags stops here.
        if (++self->elements >
            freeElements + XML_GetCurrentByteIndex(self->parser) / bytesPerElement) {
            self->tooManyElements = true;
            XML_StopParser(self->parser, XML_FALSE);
            return;
        }
        // Never destroyed one by one: the monotonic arena frees all contents at once.
        void *place =
            self->arena.allocate(sizeof(XMLTreeNode::Content), alignof(XMLTreeNode::Content));
        auto *content = new (place) XMLTreeNode::Content(&self->arena);
        content->name = name;
        // Expat passes attributes as a null-terminated array of name, value pairs, so i steps by
        // two.
        for (int i = 0; attributes[i]; i += 2)
            content->attributes.emplace_back(std::piecewise_construct,
                                             std::forward_as_tuple(attributes[i]),
                                             std::forward_as_tuple(attributes[i + 1]));
        // A deque never moves its elements when one is added at its end, so pointers to earlier
        // nodes, held as parents and children, stay good.
        self->nodes.emplace_back(self->currentNode, content);
        XMLTreeNode *node = &self->nodes.back();
        // With no element open, the node becomes the root only if no root exists yet.
        if (self->currentNode)
            self->currentNode->appendChild(node);
        else if (!self->root)
            self->root = node;
        self->currentNode = node;
    }

    static void endElement(void *userData, const XML_Char *)
    {
        auto *self = static_cast<Impl *>(userData);
        if (self->currentNode)
            self->currentNode = self->currentNode->GetParent();
    }

    // An entity declaration, or an attribute default (which repeats in every element that
    // omits it), ends the parse: neither has a place in the documents read here.
    void refuseDeclarations()
    {
        if (declarationsRefused)
            return;
        declarationsRefused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    static void entityDeclaration(void *userData, const XML_Char *, int, const XML_Char *, int,
                                  const XML_Char *, const XML_Char *, const XML_Char *,
                                  const XML_Char *)
    {
        static_cast<Impl *>(userData)->refuseDeclarations();
    }

    static void attributeListDeclaration(void *userData, const XML_Char *, const XML_Char *,
                                         const XML_Char *, const XML_Char *defaultValue, int)
    {
        // An attribute list without a default value is let through; only a default refuses the
        // document.
        if (defaultValue)
            static_cast<Impl *>(userData)->refuseDeclarations();
    }

    static void characterData(void *userData, const XML_Char *text, int length)
    {
        auto *self = static_cast<Impl *>(userData);
        if (self->currentNode)
            self->currentNode->appendData(text, length);
    }
};

namespace
{
// Whether the document starts with an XML declaration that names its encoding, or with a
// byte-order mark: then the document decides, not the encoding given to the parser.
bool declaresEncoding(const char *text, int length)
{
    // A UTF-16 byte-order mark, in either byte order, lets the document decide.
    if (length >= 2 &&
        ((text[0] == '\xFE' && text[1] == '\xFF') || (text[0] == '\xFF' && text[1] == '\xFE')))
        return true;
    // A UTF-8 mark is skipped so that the declaration behind it can be read.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    if (length < 5 || memcmp(text, "<?xml", 5) != 0)
        return false;
    const char *end = static_cast<const char *>(memchr(text, '>', length));
    const std::string declaration(text, end ? end - text : length);
    // Only the declaration up to its first '>' is searched, or the whole piece without one: <?xml
    // version="1.0"?> gives false, so the encoding given applies.
    return declaration.find("encoding") != std::string::npos;
}
} // namespace

void XMLTreeParser::Impl::create(const char *text, int length)
{
    // With no encoding given, or one the document declares, expat is created with null and detects
    // the encoding itself.
    const bool documentDecides = !hasEncoding || declaresEncoding(text, length);
    parser = XML_ParserCreate(documentDecides ? nullptr : encoding.c_str());
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Impl::startElement, &Impl::endElement);
    XML_SetCharacterDataHandler(parser, &Impl::characterData);
    XML_SetEntityDeclHandler(parser, &Impl::entityDeclaration);
    XML_SetAttlistDeclHandler(parser, &Impl::attributeListDeclaration);
}

XMLTreeParser::XMLTreeParser(const char *encoding) : impl(std::make_unique<Impl>())
{
    if (encoding) {
        impl->encoding = encoding;
        impl->hasEncoding = true;
    }
}

XMLTreeParser::~XMLTreeParser() = default;

int XMLTreeParser::Parse(const char *text, int length, int isFinal)
{
    if (length < 0 || (!text && length > 0))
        return 0;
    if (!impl->parser) {
        // The first piece shows whether the document declares its own encoding.
        if (length == 0 && !isFinal)
            return 1;
        impl->create(text, length);
    }
    // After a stop of its own the parser is not fed again: every later piece fails.
    if (impl->declarationsRefused || impl->tooManyElements)
        return 0;
    // Success needs expat's OK and neither stop of its own.
    return XML_Parse(impl->parser, text, length, isFinal) == XML_STATUS_OK &&
                   !impl->declarationsRefused && !impl->tooManyElements
               ? 1
               : 0;
}

int XMLTreeParser::GetErrorCode() const
{
    // The two stops of its own are reported first, since expat would then show only an abort.
    if (impl->declarationsRefused)
        return errorDeclarationsRefused;
    if (impl->tooManyElements)
        return errorTooManyElements;
    return impl->parser ? static_cast<int>(XML_GetErrorCode(impl->parser)) : 0;
}

const char *XMLTreeParser::ErrorString(int code)
{
    if (code == errorDeclarationsRefused)
        return "entity declarations are not accepted";
    if (code == errorTooManyElements)
        return "too many elements for the document's size";
    const XML_LChar *text = XML_ErrorString(static_cast<XML_Error>(code));
    return text ? text : "unknown error";
}

int XMLTreeParser::GetCurrentLineNumber() const
{
    return impl->parser ? static_cast<int>(XML_GetCurrentLineNumber(impl->parser)) : 1;
}

XMLTreeNode *XMLTreeParser::RootNode() const
{
    // The root belongs to this parser and is freed with it.
    return impl->root;
}
