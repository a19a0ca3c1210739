// The XML tree parser on expat.
#include <gtest/gtest.h>

#include <string>

#include "xmltree.h"

namespace
{

// Gives "(null)" both for a missing node and for a missing attribute, so every check can compare
// std::string values without ever building a string from a null pointer.
std::string attribute(XMLTreeNode *node, const char *name)
{
    const char *value = node ? node->GetAttributeValue(name) : nullptr;
    return value ? value : "(null)";
}

TEST(XmlTree, BuildsElementsAttributesAndData)
{
    // The name given here is the encoding assumed for a document that declares none; the data and
    // attributes read back come out as UTF-8.
    XMLTreeParser parser("ISO-8859-1");
    const std::string text = "<root a=\"1\"><x b=\"2\">hello</x><y/>tail</root>";
    // The third argument marks the piece as the last one, so the whole document must be complete
    // and well formed here.
    ASSERT_TRUE(parser.Parse(text.data(), text.size(), 1));
    XMLTreeNode *root = parser.RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetType(), "root");
    EXPECT_EQ(attribute(root, "a"), "1");
    EXPECT_EQ(attribute(root, "missing"), "(null)");
    // Text that follows the children still belongs to the root, so each element keeps its own text
    // and none goes to a child.
    EXPECT_STREQ(root->GetData(), "tail");
    XMLTreeNode *x = root->GetChild();
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(x->GetType(), "x");
    EXPECT_STREQ(x->GetData(), "hello");
    ASSERT_NE(x->GetNext(), nullptr);
    EXPECT_STREQ(x->GetNext()->GetType(), "y");
    // An element without text gives an empty string, not a null pointer.
    EXPECT_STREQ(x->GetNext()->GetData(), "");
    // Children are reached through GetChild for the first one and then GetNext along the siblings,
    // which ends in a null pointer.
    EXPECT_EQ(x->GetNext()->GetNext(), nullptr);
}

TEST(XmlTree, DataArrivingInPiecesIsJoinedPerElement)
{
    const std::string text = "<r><Name>Radio &amp; more \xe9</Name></r>";
    XMLTreeParser parser("ISO-8859-1");
    // One byte per call, never the last piece, so both the "&amp;" reference and the element's
    // text are split across many calls.
    for (char c : text)
        ASSERT_TRUE(parser.Parse(&c, 1, 0));
    // An empty final piece only closes the parse; it adds no data.
    ASSERT_TRUE(parser.Parse("", 0, 1));
    // The Latin-1 byte E9 comes back as the two UTF-8 bytes C3 A9, and the pieces of text form one
    // string for the element.
    EXPECT_STREQ(parser.RootNode()->GetChild()->GetData(), "Radio & more \xc3\xa9");
}

TEST(XmlTree, TheDocumentsOwnDeclarationWins)
{
    struct Case {
        const char *text;
        const char *expected; // the name, as UTF-8
    } cases[] = {
        {"<r n=\"caf\xe9\"/>", "caf\xc3\xa9"}, // Latin-1
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r n=\"caf\xc3\xa9\"/>", "caf\xc3\xa9"},
        {"\xef\xbb\xbf<r n=\"caf\xc3\xa9\"/>", "caf\xc3\xa9"},        // BOM
        {"<?xml version=\"1.0\"?><r n=\"caf\xe9\"/>", "caf\xc3\xa9"}, // no encoding named
    };
    for (const Case &c : cases) {
        XMLTreeParser parser("ISO-8859-1");
        // The pieces are not marked last, yet the root is already built, because the self-closing
        // element is complete.
        ASSERT_TRUE(parser.Parse(c.text, strlen(c.text), 0)) << c.text;
        // The default encoding applies only where the document neither names one nor starts with a
        // byte order mark, as in the first and last cases.
        EXPECT_EQ(attribute(parser.RootNode(), "n"), c.expected) << c.text;
    }
}

TEST(XmlTree, AnUnfinishedTextIsNoErrorUntilTheLastPiece)
{
    XMLTreeParser empty("ISO-8859-1");
    // An empty piece that is not the last is no error and builds nothing.
    EXPECT_TRUE(empty.Parse("", 0, 0));
    EXPECT_EQ(empty.RootNode(), nullptr);

    XMLTreeParser cut("ISO-8859-1");
    // The text stops inside an attribute, after one complete child.
    const std::string text = "<r><s n=\"a\"/><s n=";
    EXPECT_TRUE(cut.Parse(text.data(), text.size(), 0));
    ASSERT_NE(cut.RootNode(), nullptr);
    // Elements that were completed before the cut are already in the tree.
    EXPECT_EQ(attribute(cut.RootNode()->GetChild(), "n"), "a");
    // Only the final piece reports the document as unfinished.
    EXPECT_FALSE(cut.Parse("", 0, 1));
}

TEST(XmlTree, ErrorsCarryExpatsTextAndTheLine)
{
    XMLTreeParser parser("ISO-8859-1");
    // The closing tag on the third line does not match the open one.
    const std::string text = "<r>\n<a>\n</b></r>";
    EXPECT_FALSE(parser.Parse(text.data(), text.size(), 0));
    // ErrorString is static and maps an error code to its text, so it can be called with the code
    // after the parse has failed.
    EXPECT_STREQ(XMLTreeParser::ErrorString(parser.GetErrorCode()), "mismatched tag");
    EXPECT_EQ(parser.GetCurrentLineNumber(), 3);
}

TEST(XmlTree, EntityExpansionIsRefused)
{
    // Each entity refers ten times to the one before it, and "a" holds ten characters, so "j"
    // would expand to 10^10 characters.
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    const char *previous = "a";
    std::string names[] = {"b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (const std::string &name : names) {
        text += "<!ENTITY " + name + " \"";
        for (int i = 0; i < 10; ++i)
            text += std::string("&") + previous + ";";
        text += "\">";
        // The pointer refers to an element of the names array, which outlives the loop, so it
        // stays valid for the next turn.
        previous = name.c_str();
    }
    text += "]><r>&j;</r>";
    XMLTreeParser parser("ISO-8859-1");
    // The document is refused even though the piece is not marked last.
    EXPECT_FALSE(parser.Parse(text.data(), text.size(), 0));
}

// Below expat's own amplification limit a declared entity could still make a document of a
// megabyte into hundreds: a document that declares one, or an attribute default (repeated in
// every element that leaves it out), is refused however small; a document type without
// declarations is read.
TEST(XmlTree, DeclarationsThatWouldExpandAreRefused)
{
    const struct {
        const char *name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"entity", "<!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>", false},
        {"unused entity", "<!DOCTYPE r [<!ENTITY a \"x\">]><r/>", false},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"x\">]><r/>", false},
        {"attribute default", "<!DOCTYPE r [<!ATTLIST e a CDATA \"long\">]><r><e/></r>", false},
        {"attribute without default", "<!DOCTYPE r [<!ATTLIST e a CDATA #IMPLIED>]><r/>", true},
        {"document type alone", "<!DOCTYPE r><r>&amp;</r>", true},
        {"external document type", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\"><r/>", true},
    };
    for (const auto &c : cases) {
        // The default constructor is used here, with no encoding named.
        XMLTreeParser parser;
        // Parse returns an int, so it is compared with zero before it is matched against the
        // expected bool.
        EXPECT_EQ(parser.Parse(c.text.data(), c.text.size(), 1) != 0, c.accepted) << c.name;
        if (c.accepted)
            continue;
        // Each case that is refused must be refused for its declarations and not for some other
        // parse error.
        EXPECT_EQ(parser.GetErrorCode(), XMLTreeParser::errorDeclarationsRefused) << c.name;
        EXPECT_STREQ(XMLTreeParser::ErrorString(parser.GetErrorCode()),
                     "entity declarations are not accepted");
        // The parse stays refused: a later piece changes nothing.
        EXPECT_EQ(parser.Parse("", 0, 1), 0) << c.name;
    }
}

TEST(XmlTree, DeepNestingIsBuiltAndFreedWithoutRecursion)
{
    // Two hundred thousand nested levels, enough that building or freeing the tree by recursion
    // would exhaust the stack.
    const int depth = 200000;
    std::string text;
    // Elements of a size a document may have as many of as it likes.
    for (int i = 0; i < depth; ++i)
        text += "<d n=\"a level deeper\">";
    for (int i = 0; i < depth; ++i)
        text += "</d>";
    auto parser = std::make_unique<XMLTreeParser>("ISO-8859-1");
    ASSERT_TRUE(parser->Parse(text.data(), text.size(), 1));
    int levels = 0;
    // The loop follows only first children, so the count equals the nesting depth.
    for (XMLTreeNode *n = parser->RootNode(); n; n = n->GetChild())
        ++levels;
    EXPECT_EQ(levels, depth);
    // The parser is on the heap so that it can be destroyed here, inside the test, where a crash
    // while freeing the nested tree would be reported against this case.
    parser.reset();
}

// What a parse builds is bounded by the document's size: a few MB of empty elements, nested or
// in a row, and given whole or in pieces, are refused early; documents shaped as real ones
// (station rows, playlists of short entries) of any size are read whole.
TEST(XmlTree, ElementsBeyondWhatTheBytesCarryAreRefused)
{
    // Builds a text made of piece repeated the given number of times.
    const auto repeated = [](const std::string &piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const int million = 1000000;
    struct Case {
        const char *name;
        std::string text;
        bool read;
    } cases[] = {
        {"nested empty elements", "<result><station>" + repeated("<a>", million), false},
        {"empty elements in a row", "<result>" + repeated("<a/>", million) + "</result>", false},
        {"a thousand empty elements", "<r>" + repeated("<a/>", 1000) + "</r>", true},
        {"100,000 station rows",
         "<stations>" + repeated("<station name=\"A\" url=\"http://a.example/s\"/>", 100000) +
             "</stations>",
         true},
        {"an XSPF of short entries",
         "<playlist><trackList>" +
             repeated("<track><location>http://a/1</location><title>T</title></track>", 30000) +
             "</trackList></playlist>",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run twice: once as a single piece, and once in pieces of 16384 bytes.
        for (const size_t piece : {c.text.size(), size_t(16384)}) {
            XMLTreeParser parser;
            bool ok = true;
            // Feeding stops at the first refusal, so the error code that is checked comes from the
            // piece that caused it.
            for (size_t at = 0; ok && at < c.text.size(); at += piece)
                ok = parser.Parse(c.text.data() + at, (int)std::min(piece, c.text.size() - at), 0);
            // The final empty piece is sent only if every earlier piece was accepted.
            ok = ok && parser.Parse("", 0, 1);
            if (c.read) {
                EXPECT_TRUE(ok) << XMLTreeParser::ErrorString(parser.GetErrorCode());
                continue;
            }
            EXPECT_FALSE(ok);
            // A million "<a/>" elements is one element for every four bytes. They must be refused
            // for their count, before the unclosed nesting would fail on the final piece.
            EXPECT_EQ(parser.GetErrorCode(), XMLTreeParser::errorTooManyElements);
            EXPECT_STREQ(XMLTreeParser::ErrorString(parser.GetErrorCode()),
                         "too many elements for the document's size");
        }
    }
}

} // namespace
