// Reading the station directory file: both shapes, every failure, hostile files.
#include <gmock/gmock.h>

#include "dialog_fixture.h"
#include "loop_probe.h"
#include "station_store.h"

using testing_support::LogCapture;

namespace
{

using Rows = std::vector<std::string>;

// Each case writes the station file, builds a fresh dialog and compares the chooser's row texts
// and keys by index. A station without a name gives an empty row text, and one without an address
// gives the key "(null)". In the directory shape a second Name child replaces the first, so
// "Second" is shown. Only entry elements inside a playlist count, so the element named other is
// skipped.
TEST_F(DialogTest, BothShapesListTheirStationsInFileOrder)
{
    // names and keys are parallel lists, one element per row in file order; both are empty when
    // the file should yield no rows.
    struct Case {
        const char *what;
        std::string xml;
        Rows names;
        Rows keys;
    } cases[] = {
        {"plain shape",
         "<stations><station name=\"A\" url=\"http://a/1.pls\"/>"
         "<station name=\"B\" url=\"http://b/2.pls?x=1&amp;y=2\"/></stations>",
         {"A", "B"},
         {"http://a/1.pls", "http://b/2.pls?x=1&y=2"}},
        {"directory shape",
         "<WinampXML><playlist num_entries=\"2\">"
         "<entry Playstring=\"http://d/1.pls\"><Name>One</Name><Genre>Jazz</Genre></entry>"
         "<entry Playstring=\"http://d/2.pls\"><Name>First</Name><Name>Second</Name></entry>"
         "<entry Playstring=\"http://d/3.pls\"/>"
         "<entry><Name>No address</Name></entry>"
         "<other Playstring=\"http://d/x.pls\"><Name>Skipped</Name></other>"
         "</playlist></WinampXML>",
         {"One", "Second", "", "No address"},
         {"http://d/1.pls", "http://d/2.pls", "http://d/3.pls", "(null)"}},
        {"both shapes mixed",
         "<r><station name=\"S1\" url=\"u1\"/><playlist><entry Playstring=\"p1\">"
         "<Name>E1</Name></entry></playlist><station name=\"S2\" url=\"u2\"/></r>",
         {"S1", "E1", "S2"},
         {"u1", "p1", "u2"}},
        {"missing attributes",
         "<r><station url=\"only-url\"/><station name=\"only-name\"/></r>",
         {"", "only-name"},
         {"only-url", "(null)"}},
        {"names in another letter case and misplaced elements are ignored",
         "<r><Station name=\"X\" url=\"x\"/><station NAME=\"Y\" URL=\"y\"/>"
         "<entry Playstring=\"e\"><Name>under root</Name></entry>"
         "<playlist><station name=\"in playlist\" url=\"p\"/>"
         "<entry playstring=\"lower\"><name>lower</name></entry></playlist></r>",
         {"", ""},
         {"(null)", "(null)"}},
        {"a root without stations empties the chooser", "<empty><nothing/></empty>", {}, {}},
        {"duplicates stay",
         "<r><station name=\"D\" url=\"d\"/><station name=\"D\" url=\"d\"/></r>",
         {"D", "D"},
         {"d", "d"}},
    };
    // Each pass ends by dropping the dialog and the driver's records, so the next case starts with
    // no dialog and with modalRuns counting only its own boxes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeStations(c.xml);
        makeDialog();
        EXPECT_EQ(rowTexts(), c.names);
        EXPECT_EQ(rowKeys(), c.keys);
        // A file that parses opens no box and leaves the status bar empty, even when it lists no
        // stations, as in the empty-root case.
        EXPECT_TRUE(driver.modalRuns().empty());
        EXPECT_EQ(statusBar()->getText(), "");
        dialog.reset();
        driver.clearRecords();
    }
}

TEST_F(DialogTest, EveryFailureIsReportedInTheStatusBarAndAnErrorBox)
{
    struct Case {
        const char *what;
        // An empty string still writes a zero-byte file, which is reported as a parse error; only
        // null takes the not-found path.
        const char *xml; // null: no file at all
        std::string message;
    } cases[] = {
        {"missing file", nullptr, "File /var/etc/stations.xml not found."},
        {"empty file", "", "XML parse error"},
        {"only blanks", "  \n\n", "XML parse error"},
        {"mismatched tag", "<r>\n<station>\n</r>", "XML parse error: mismatched tag at line 3"},
        {"binary junk", "\x01\x02\x03\xff\xfe",
         "XML parse error: not well-formed (invalid token) at line 1"},
        {"text after the root", "<r/><r/>",
         "XML parse error: junk after document element at line 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // For the null case the file is removed from the box rather than written, so the load
        // finds no file at all.
        if (c.xml)
            writeStations(c.xml);
        else
            unlink(box.file("var/etc/stations.xml").c_str());
        // The queued "ok" answers the error box that the failed load opens, so its modal run can
        // end and be recorded.
        makeDialog({"ok"});
        ASSERT_EQ(driver.modalRuns().size(), 1u);
        EXPECT_EQ(driver.modalRuns()[0].title, "Error!");
        EXPECT_EQ(driver.modalRuns()[0].message, c.message);
        EXPECT_EQ(driver.modalRuns()[0].flags, 129);
        EXPECT_EQ(statusBar()->getText(), c.message);
        EXPECT_EQ(chooser()->getCount(), 0);
        EXPECT_EQ(chooser()->getCurrent(), nullptr);
        dialog.reset();
        driver.clearRecords();
    }
}

// Only the first station is complete when the text stops, so it is listed and the cut one is not.
// No box appears because the parser is never told that the document has ended.
TEST_F(DialogTest, TruncatedFileKeepsTheStationsBeforeTheCut)
{
    // The text is never marked as the end of the document, so a file cut short is no error.
    writeStations("<stations><station name=\"Whole\" url=\"w\"/><station name=\"Cut\" url=");
    makeDialog();
    EXPECT_EQ(rowTexts(), Rows{"Whole"});
    EXPECT_TRUE(driver.modalRuns().empty());
}

TEST_F(DialogTest, ZeroByteDropsTheRestOfItsPiece)
{
    std::string xml = "<r>\n<station name=\"A\" url=\"a\"/>";
    // The zero byte is appended as a char because a string literal would end at it. The test
    // expects everything after it up to the newline to be lost, so "-->" is never seen.
    xml += std::string("<!-- x") + '\0' + "dropped up to the line end -->\n";
    xml += "<station name=\"B\" url=\"b\"/>\n</r>\n";
    writeStations(xml);
    makeDialog();
    // The comment lost its end, so the parser is still inside it when the text ends.
    EXPECT_EQ(rowTexts(), Rows{"A"});
    // No error box either: the unfinished comment, which swallows station B and "</r>", goes
    // unreported because the end of the document is never signalled.
    EXPECT_TRUE(driver.modalRuns().empty());
}

// Both cases expect the same UTF-8 bytes in the row. In the second case the single byte \xe9 has
// no declaration and must be read as Latin-1 and converted.
TEST_F(DialogTest, EncodingsDeclaredOrNot)
{
    struct Case {
        const char *what;
        std::string xml;
        std::string name;
    } cases[] = {
        {"UTF-8 with its declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><station name=\"Caf\xc3\xa9\" "
         "url=\"u\"/></r>",
         "Caf\xc3\xa9"},
        {"Latin-1 without one", "<r><station name=\"Caf\xe9\" url=\"u\"/></r>", "Caf\xc3\xa9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeStations(c.xml);
        makeDialog();
        EXPECT_EQ(rowTexts(), Rows{c.name});
        dialog.reset();
    }
}

TEST_F(DialogTest, HostileFilesEndInAMessageOrAList)
{
    // Entities that expand a billion times are refused by the parser, quickly.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">";
    // a0 is 16 characters, and each of a1 to a9 names the level below it ten times. Expanding a9
    // would therefore give 16 × 10^9 characters, and the parser is expected to refuse it.
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><r><station name=\"&a9;\" url=\"u\"/></r>";
    writeStations(bomb);
    // Only makeDialog is timed, because that is where the file is read and parsed.
    const auto start = std::chrono::steady_clock::now();
    makeDialog({"ok"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(driver.modalRuns().size(), 1u);
    // rfind with position 0 checks only that the message begins with the prefix, so the parser's
    // own wording after it is not fixed.
    EXPECT_EQ(driver.modalRuns()[0].message.rfind("XML parse error: ", 0), 0u);
    dialog.reset();
    driver.clearRecords();

    // Deep nesting: no stack overflow, building or freeing (of elements of a size a file may
    // have as many of as it likes).
    std::string deep = "<r>";
    // The inner station sits 100000 levels below the root, so it is no child of the root and is
    // not listed; only "top" is.
    for (int i = 0; i < 100000; ++i)
        deep += "<n level=\"one deeper\">";
    deep += "<station name=\"deep\" url=\"u\"/>";
    for (int i = 0; i < 100000; ++i)
        deep += "</n>";
    deep += "<station name=\"top\" url=\"t\"/></r>";
    writeStations(deep);
    makeDialog();
    EXPECT_EQ(rowTexts(), Rows{"top"}) << "only the root's children are stations";
    dialog.reset();
    driver.clearRecords();

    // Empty elements by the hundred thousand: more than the file's bytes may carry.
    std::string empty = "<r>";
    // The 100000 "<n>" tags are never closed, and the file is never marked as ended, so no
    // unclosed-tag error can arise. The expected message is the element-count limit.
    for (int i = 0; i < 100000; ++i)
        empty += "<n>";
    writeStations(empty);
    makeDialog({"ok"});
    ASSERT_EQ(driver.modalRuns().size(), 1u);
    EXPECT_EQ(driver.modalRuns()[0].message.rfind(
                  "XML parse error: too many elements for the document's size", 0),
              0u);
    dialog.reset();
}

TEST_F(DialogTest, FiftyMegabyteFileLoadsWhole)
{
    std::string xml = "<stations>\n";
    const std::string line = "<station name=\"Station number %06d with a long name to fill the "
                             "line\" url=\"http://stream.example/%06d.pls\"/>\n";
    int count = 0;
    char buffer[256];
    // Lines are added until the text reaches 50 MiB, and count ends as the number of station lines
    // written.
    while (xml.size() < 50u * 1024 * 1024) {
        // The line is used as the format string, so each %06d receives count, and the name and the
        // address carry the same six-digit number.
        snprintf(buffer, sizeof buffer, line.c_str(), count, count);
        xml += buffer;
        ++count;
    }
    xml += "</stations>\n";
    writeStations(xml);
    makeDialog();
    ASSERT_EQ(chooser()->getCount(), count);
    // buffer still holds the last line written. The six characters after "example/" (8 characters
    // long) are that line's number, so the expected key is the address of the last station.
    EXPECT_EQ(rowKeys().back(),
              "http://stream.example/" +
                  std::string(buffer).substr(std::string(buffer).find("example/") + 8, 6) + ".pls");
}

// The list loaded first must survive each later read that fails, and its addresses must still be
// readable; a later read that succeeds must replace it.
TEST_F(DialogTest, FailedRereadKeepsTheWorkingListAndItsAddresses)
{
    writeStations("<r><station name=\"Kept\" url=\"http://kept/1.pls\"/></r>");
    QuenloDialog &d = makeDialog();
    for (const char *broken : {"<r><station", "", "\x01junk"}) {
        SCOPED_TRACE(broken);
        // Texts starting with '<' get "</x>" appended so that they end in markup the parser
        // rejects; a text that is merely cut short would be accepted, as the truncated-file test
        // shows.
        writeStations(std::string(broken) + (broken[0] == '<' ? "</x>" : ""));
        // The "ok" is queued before initialise because each failed read opens an error box that
        // must be answered.
        driver.press({"ok"});
        d.initialise();
        EXPECT_EQ(rowTexts(), Rows{"Kept"});
        // The rows still point into a live tree: reading them is valid (and checked under ASan).
        EXPECT_EQ(rowKeys(), Rows{"http://kept/1.pls"});
    }
    // A missing file is a failure too and must also leave the old rows and keys in place.
    unlink(box.file("var/etc/stations.xml").c_str());
    driver.press({"ok"});
    d.initialise();
    EXPECT_EQ(rowKeys(), Rows{"http://kept/1.pls"});

    writeStations("<r><station name=\"New\" url=\"http://new/2.pls\"/></r>");
    // This read succeeds, so no "ok" is queued: no box is expected, the rows are replaced, and the
    // first row becomes current.
    d.initialise();
    EXPECT_EQ(rowTexts(), Rows{"New"});
    EXPECT_EQ(rowKeys(), Rows{"http://new/2.pls"});
    EXPECT_EQ(chooser()->getCurrentIndex(), 0);
}

} // namespace

namespace
{

// Remove asks first, then reads the file again: another writer may have changed it while the
// question was open. The station named in the question goes, wherever it is now; one that is
// gone meanwhile is said, and nothing else is touched.
TEST_F(DialogTest, RemoveTakesTheStationOfTheQuestionWhateverChangedMeanwhile)
{
    const std::string abc = "<r><station name=\"A\" url=\"http://a/\"/>"
                            "<station name=\"B\" url=\"http://b/\"/>"
                            "<station name=\"C\" url=\"http://c/\"/></r>";
    struct Case {
        const char *what;
        std::string meanwhile; // the file written while the question is open
        Rows left;
        const char *status;
    } cases[] = {
        {"A removed by another writer",
         "<r><station name=\"B\" url=\"http://b/\"/><station name=\"C\" url=\"http://c/\"/></r>",
         Rows{"C"}, nullptr},
        {"the list turned round",
         "<r><station name=\"C\" url=\"http://c/\"/><station name=\"B\" url=\"http://b/\"/>"
         "<station name=\"A\" url=\"http://a/\"/></r>",
         Rows{"C", "A"}, nullptr},
        {"B gone meanwhile",
         "<r><station name=\"A\" url=\"http://a/\"/><station name=\"C\" url=\"http://c/\"/></r>",
         Rows{"A", "C"}, "B is no longer in the station list."},
    };
    // Each case rewrites the three-station file and rebuilds the dialog, so each question starts
    // from A, B, C with B selected.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeStations(abc);
        dialog.reset();
        QuenloDialog &d = makeDialog();
        // Index 1 is B, so B is the station the Remove question must name.
        chooser()->setCurrent(1, false);
        bool edited = false;
        // Once a message box is found and no keys are still queued, the Remove question is open.
        // The callback then writes the case's file and queues the answers. edited records that
        // this happened.
        LoopProbe probe([&] {
            if (!driver.find("eMessageBox") || driver.keysPending())
                return false;
            writeStations(c.meanwhile);
            edited = true;
            // Yes; the error box, where there is one; the window.
            if (c.status)
                driver.press({"ok", "ok", "exit"});
            else
                driver.press({"ok", "exit"});
            return true;
        });
        // Down to Find stations, Right four times to Remove, OK.
        driver.press({"down", "right", "right", "right", "right", "ok"});
        d.show();
        d.exec();
        d.hide();
        // Without this the question never appeared and the file was never changed, so the checks
        // below would test nothing.
        ASSERT_TRUE(edited);
        std::vector<std::string> questions;
        for (const auto &run : driver.modalRuns())
            if (run.title == "Remove")
                questions.push_back(run.message);
        EXPECT_EQ(questions, Rows{"Remove B from the station list?"});
        // A fresh StationStore reads the file that is on disk now, apart from the dialog. Traced:
        // B,C minus B leaves C; C,B,A minus B leaves C,A; A,C has no B, so it is unchanged and the
        // status says so.
        StationStore store;
        eString error;
        ASSERT_TRUE(store.load(error));
        Rows names;
        for (const StoredStation &station : store.stations)
            names.push_back(station.name);
        EXPECT_EQ(names, c.left);
        if (c.status) {
            EXPECT_EQ(status(), c.status);
        }
        driver.clearRecords();
    }
}

} // namespace
