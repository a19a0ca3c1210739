// Asking the station directory (Radio Browser's XML calls) from the main loop: its servers
// tried one after another, the next one as soon as one fails or keeps silent for two seconds,
// the one that answered remembered; each good answer kept under the box root and shown again,
// marked, when no server answers.
#ifndef QUENLORA_FINDER_DIRECTORY_CLIENT_H
#define QUENLORA_FINDER_DIRECTORY_CLIENT_H

#include <vector>

#include <ednslookup.h>
#include <ehttpconnection.h>
#include <estring.h>
#include <etimer.h>
#include <sigc_compat.h>
#include <xmltree.h>

class DirectoryListener
{
public:
    virtual ~DirectoryListener() {}
    // The answer to the call, a <result> document; cached: it came from the box's copy because
    // no server answered (savedAt says when it was kept, as the local time in words).
    // The listener owns answer.
    virtual void directoryAnswered(XMLTreeParser *answer, bool cached, const eString &savedAt) = 0;
    // No server answered and no copy is kept: why, in words.
    virtual void directoryFailed(const eString &reason) = 0;
};

class DirectoryClient : public SigC::Object
{
public:
    // A server that has not begun to answer within this time is left for the next one.
    static const int answerWaitMs = 2000;
    // The whole answer of one server comes within this time.
    static const int answerLimitMs = 15000;
    // An answer larger than this is no answer.
    static const long largestAnswer = 4L << 20;
    // The kept answers take at most this much of the box's flash: the oldest go first.
    static const long cacheBudget = 6L << 20;
    // An answer is cut off after this many rows, whatever it goes on with.
    static const int mostRows = 2000;
    // The DNS may take this long to name the directory's servers; then the directory's own
    // name is asked.
    static const int dnsWaitMs = (eDnsLookup::stageSeconds + 3) * 1000;

    explicit DirectoryClient(DirectoryListener *listener);
    ~DirectoryClient();

    // Asks the call (a path with its query, "/xml/countries?..."); the outcome goes to the
    // listener, from the main loop. A call under way is given up.
    void ask(const eString &call);
    // Gives up the call under way; nothing reaches the listener.
    void cancel();
    bool busy() const { return connection != 0; }

    // Tells the directory a station was started (its click count), in the background; its
    // failure changes nothing.
    void countClick(const eString &stationUuid);

    // The servers in the order they are tried: those configured, else those the DNS gave
    // (found): in a shuffled order, the one that answered last first.
    static std::vector<eString> servers(const std::vector<eString> &found = std::vector<eString>());
    // Whether servers are configured, so that the DNS need not be asked.
    static bool serversConfigured();

private:
    DirectoryListener *listener;
    eHTTPConnection *connection;
    eHTTPConnection *clickConnection;
    eDnsLookup *lookup;     // the DNS asked for the servers, while it answers
    XMLTreeParser *parsing; // the answer coming in, read as it comes
    XMLTreeNode *lastRow;   // the last row of it counted
    int rows;
    bool lookupSpent; // the lookup knew nothing: a new one is asked at the next call
    eTimer *answerWait;
    eTimer *answerLimit;
    eTimer *moveOn;  // to the next server, after a refusal
    eTimer *dnsWait; // the DNS's time
    eString call;
    std::vector<eString> order;
    size_t tried;
    eString body;
    eString firstFailure;
    bool receiving;

    void tryNext();
    void serversFound(const std::vector<eString> &found);
    void dnsTooSlow();
    void deliver(XMLTreeParser *answer, bool keep);
    void serverFailed(const eString &reason);
    eHTTPDataSource *answered(eHTTPConnection *answer);
    void transferDone(int result);
    void silent();
    void nextServer();
    void giveUp();
    void dropConnection();
    void clickDone(int result);
    eString cachePath() const;
    void trimCache(const eString &kept);

    friend class DirectoryAnswerSink;

public:
    void received(const char *data, int length);
};

#endif
