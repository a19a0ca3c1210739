// A parse tree of an XML document, built with expat.
#ifndef QUENLORA_XMLTREE_H
#define QUENLORA_XMLTREE_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <memory>

class XMLTreeNode
{
public:
    XMLTreeNode *GetChild() const { return child; }
    XMLTreeNode *GetNext() const { return next; }
    XMLTreeNode *GetParent() const { return parent; }
    // The element name.
    const char *GetType() const;
    // The character data directly inside the element, joined; "" when there is none.
    const char *GetData() const;
    // The value of the named attribute, or null.
    const char *GetAttributeValue(const char *name) const;
    // The same, with the name compared in any letter case (hand-written files).
    const char *GetAttributeValueIgnoringCase(const char *name) const;
    // The attributes in document order: their number, and the name and value of the i-th
    // (null beyond the last), for code that carries an element's attributes over unchanged.
    int GetAttributeCount() const;
    const char *GetAttributeName(int i) const;
    const char *GetAttributeValueAt(int i) const;

    // What an element holds; it lives in its parser's arena and goes with it.
    struct Content;
    XMLTreeNode(XMLTreeNode *parent, Content *content);
    ~XMLTreeNode();
    void appendChild(XMLTreeNode *node);
    void appendData(const char *text, int length);

private:
    XMLTreeNode *parent;
    XMLTreeNode *child = nullptr;
    XMLTreeNode *lastChild = nullptr;
    XMLTreeNode *next = nullptr;
    Content *content;
};

class XMLTreeParser
{
public:
    // The encoding applies to documents that declare none; null lets the document decide.
    explicit XMLTreeParser(const char *encoding = nullptr);
    virtual ~XMLTreeParser();

    // Parses the next piece; isFinal marks the last one. Nonzero on success.
    virtual int Parse(const char *text, int length, int isFinal);
    int GetErrorCode() const;
    static const char *ErrorString(int code);
    // The error code of a document refused for declaring entities or attribute defaults:
    // documents from outside are data, and a declaration would let a few bytes expand
    // into a great many.
    static constexpr int errorDeclarationsRefused = 1000;
    // The error code of a document of more elements than its bytes may carry: each element
    // costs the tree some hundred bytes, so a document of empty elements ("<a><a><a>...")
    // would cost forty times its size. A document may have freeElements, and one more for
    // every bytesPerElement of its text; real ones (stations, playlists, directory answers)
    // spend five times that on an element and more.
    static constexpr int errorTooManyElements = 1001;
    static constexpr long freeElements = 1024;
    static constexpr long bytesPerElement = 16;
    int GetCurrentLineNumber() const;
    // The document element, or null when none was seen.
    XMLTreeNode *RootNode() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

#pragma GCC visibility pop

#endif
