#include "directory_client.h"

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <boxpath.h>
#include <eatomicfile.h>
#include <econfig.h>
#include <edebug.h>
#include <emainloop.h>
#include <gettext.h>

#include "config_keys.h"
#include "whole_file.h"

namespace
{
const char *const userAgent = "Quenlora/" QUENLORA_VERSION;
// The directory's own name for all its servers, and the SRV record that lists them. The
// directory's servers are asked over https; plain http only where the configuration says so.
const char *const defaultServer = "https://all.api.radio-browser.info";
const char *const askedScheme = "https://";
const char *const directoryHost = "all.api.radio-browser.info";
const char *const directoryService = "_api._tcp.radio-browser.info";

// What the DNS gave in this run, asked once.
std::vector<eString> *foundServers = 0;

unsigned runSeed()
{
    unsigned seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != (ssize_t)sizeof seed) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        seed = (unsigned)now.tv_nsec ^ ((unsigned)getpid() << 16);
    }
    return seed;
}

// The shuffle of the DNS's servers, seeded anew in every run so that boxes spread over them.
std::minstd_rand &shuffler()
{
    static std::minstd_rand engine(runSeed());
    return engine;
}

std::vector<eString> configuredServers()
{
    std::vector<eString> list;
    eString configured;
    if (eConfig::instance()->getKey(DIRECTORY_SERVER_KEY, configured) != 0)
        return list;
    size_t at = 0;
    while (at < configured.size()) {
        const size_t end = configured.find_first_of(" ,\t", at);
        const eString server =
            configured.substr(at, end == eString::npos ? eString::npos : end - at);
        if (!server.empty())
            list.push_back(server);
        if (end == eString::npos)
            break;
        at = end + 1;
    }
    return list;
}
// Where the last answers are kept, one file a call.
const char *const cacheFolders[] = {"/var/cache", "/var/cache/quenlora",
                                    "/var/cache/quenlora/directory"};
const char *const cacheSubfolder = "/var/cache/quenlora/directory";

eString transferProblem(int result)
{
    switch (result) {
    case eHTTPConnection::errorNotResolved:
        return _("the server's name cannot be resolved");
    case eHTTPConnection::errorNoConnection:
        return _("connection refused");
    case eHTTPConnection::errorTimeout:
        return _("no answer in time");
    case eHTTPConnection::errorSecurity:
        return _("the secure connection failed");
    default:
        return _("the transfer failed");
    }
}

// FNV-1a of the call: a file name for its kept answer.
eString cacheName(const eString &call)
{
    unsigned long long hash = 1469598103934665603ULL;
    for (size_t i = 0; i < call.size(); ++i) {
        hash ^= (unsigned char)call[i];
        hash *= 1099511628211ULL;
    }
    eString name;
    name.sprintf("%016llx.xml", hash);
    return name;
}

// The answer's tree when it is a directory answer (a <result> document), else null.
XMLTreeParser *parseAnswer(const eString &body)
{
    XMLTreeParser *parser = new XMLTreeParser(0);
    if (parser->Parse(body.data(), (int)body.size(), 1) && parser->RootNode() &&
        !strcmp(parser->RootNode()->GetType(), "result"))
        return parser;
    delete parser;
    return 0;
}
} // namespace

class DirectoryAnswerSink : public eHTTPDataSource
{
    DirectoryClient *client;

public:
    DirectoryAnswerSink(eHTTPConnection *connection, DirectoryClient *client)
        : eHTTPDataSource(connection), client(client)
    {
    }
    void haveData(void *data, int length) { client->received((const char *)data, length); }
};

DirectoryClient::DirectoryClient(DirectoryListener *listener)
    : listener(listener), connection(0), clickConnection(0), lookup(0), parsing(0), lastRow(0),
      rows(0), lookupSpent(false), answerWait(new eTimer(eApp)), answerLimit(new eTimer(eApp)),
      moveOn(new eTimer(eApp)), dnsWait(new eTimer(eApp)), tried(0), receiving(false)
{
    dnsWait->timeout.connect(SigC::slot(*this, &DirectoryClient::dnsTooSlow));
    moveOn->timeout.connect(SigC::slot(*this, &DirectoryClient::nextServer));
    answerWait->timeout.connect(SigC::slot(*this, &DirectoryClient::silent));
    answerLimit->timeout.connect(SigC::slot(*this, &DirectoryClient::silent));
}

DirectoryClient::~DirectoryClient()
{
    dropConnection();
    if (lookup)
        delete lookup;
    if (clickConnection)
        delete clickConnection;
    delete answerWait;
    delete answerLimit;
    delete moveOn;
    delete dnsWait;
}

bool DirectoryClient::serversConfigured()
{
    return !configuredServers().empty();
}

std::vector<eString> DirectoryClient::servers(const std::vector<eString> &found)
{
    std::vector<eString> list = configuredServers();
    if (list.empty()) {
        // The DNS's servers, in a shuffled order, so that clients spread over them.
        for (size_t i = 0; i < found.size(); ++i)
            list.push_back(askedScheme + found[i]);
        std::shuffle(list.begin(), list.end(), shuffler());
        list.push_back(defaultServer);
    }
    // The one that answered last goes first.
    eString last;
    if (eConfig::instance()->getKey(DIRECTORY_LAST_SERVER_KEY, last) == 0)
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i] == last) {
                list.erase(list.begin() + i);
                list.insert(list.begin(), last);
                break;
            }
    return list;
}

void DirectoryClient::ask(const eString &newCall)
{
    dnsWait->stop();
    dropConnection();
    call = newCall;
    tried = 0;
    firstFailure = "";
    order.clear();
    if (serversConfigured() || foundServers) {
        order = servers(foundServers ? *foundServers : std::vector<eString>());
        tryNext();
        return;
    }
    if (lookup && lookupSpent) {
        delete lookup;
        lookup = 0;
        lookupSpent = false;
    }
    if (!lookup) {
        eDebug("[directory] asking the DNS for the directory's servers");
        lookup = new eDnsLookup(eApp, directoryService, directoryHost);
        lookup->finished.connect(SigC::slot(*this, &DirectoryClient::serversFound));
    }
    dnsWait->start(dnsWaitMs, true);
}

void DirectoryClient::serversFound(const std::vector<eString> &found)
{
    dnsWait->stop();
    const bool known = lookup->namesKnown();
    eDebug("[directory] the DNS names %d servers%s", (int)found.size(),
           known ? "" : " (it knows not even the directory's name)");
    // The lookup is over: it goes with the client (this runs inside its signal). Where the
    // DNS knew nothing (down, or no answer) it is asked again at the next call.
    if (!foundServers && known)
        foundServers = new std::vector<eString>(found);
    lookupSpent = !known;
    if (call.empty() || !order.empty())
        return;
    if (!known) {
        firstFailure = _("the directory's name cannot be resolved");
        giveUp();
        return;
    }
    order = servers(found);
    tryNext();
}

// The DNS takes longer than it may: the directory's own name is asked; the DNS's answer, when
// it comes, serves the next calls.
void DirectoryClient::dnsTooSlow()
{
    if (call.empty())
        return;
    eDebug("[directory] the DNS has not answered in %d ms: the directory's own name is asked",
           dnsWaitMs);
    order = servers();
    tryNext();
}

void DirectoryClient::cancel()
{
    dnsWait->stop();
    dropConnection();
    call = "";
}

void DirectoryClient::dropConnection()
{
    if (parsing) {
        delete parsing;
        parsing = 0;
    }
    moveOn->stop();
    answerWait->stop();
    answerLimit->stop();
    if (connection) {
        eHTTPConnection *old = connection;
        connection = 0;
        delete old;
    }
    receiving = false;
}

void DirectoryClient::tryNext()
{
    while (tried < order.size()) {
        const eString address = order[tried++] + call;
        int error = 0;
        body = "";
        receiving = false;
        if (parsing)
            delete parsing;
        parsing = new XMLTreeParser(0); // the directory answers in UTF-8
        lastRow = 0;
        rows = 0;
        connection = eHTTPConnection::doRequest(address.c_str(), eApp, &error);
        if (!connection) {
            serverFailed(_("not a web address"));
            continue;
        }
        eDebug("[directory] asking %s", address.c_str());
        connection->requestHeaders["User-Agent"] = userAgent;
        connection->createDataSink.connect(SigC::slot(*this, &DirectoryClient::answered));
        connection->transferDone.connect(SigC::slot(*this, &DirectoryClient::transferDone));
        answerWait->start(answerWaitMs, true);
        answerLimit->start(answerLimitMs, true);
        connection->start();
        return;
    }
    giveUp();
}

void DirectoryClient::serverFailed(const eString &reason)
{
    eDebug("[directory] %s failed: %s", tried ? order[tried - 1].c_str() : "", reason.c_str());
    if (firstFailure.empty())
        firstFailure = reason;
}

eHTTPDataSource *DirectoryClient::answered(eHTTPConnection *answer)
{
    answerWait->stop();
    if (answer->statusCode != 200) {
        eString reason;
        reason.sprintf(_("the server answered %d"), answer->statusCode);
        serverFailed(reason);
        // Its body (an error page, or endless filler) is not waited for: the next server is
        // asked from the next turn of the loop, where this connection can be ended.
        receiving = false;
        answerLimit->stop();
        moveOn->start(0, true);
        return 0;
    }
    receiving = true;
    return new DirectoryAnswerSink(answer, this);
}

// The answer is read as it comes: a server that sends more rows than anyone asked for (a lying
// or broken one) is cut off once mostRows are in, and what came is the answer.
void DirectoryClient::received(const char *data, int length)
{
    if ((long)(body.size() + length) > largestAnswer) {
        serverFailed(_("its answer is too large"));
        nextServer();
        return;
    }
    body.append(data, length);
    XMLTreeNode *root = 0;
    if (!parsing->Parse(data, length, 0) ||
        ((root = parsing->RootNode()) && strcmp(root->GetType(), "result"))) {
        serverFailed(_("its answer is no directory answer"));
        nextServer();
        return;
    }
    if (!root)
        return;
    for (XMLTreeNode *row = lastRow ? lastRow->GetNext() : root->GetChild(); row;
         row = row->GetNext()) {
        lastRow = row;
        ++rows;
    }
    if (rows <= mostRows)
        return;
    eDebug("[directory] the answer goes on beyond %d rows: it is cut there", mostRows);
    XMLTreeParser *answer = parsing;
    parsing = 0;
    dropConnection();
    deliver(answer, false);
}

void DirectoryClient::transferDone(int result)
{
    if (!connection)
        return;
    connection = 0; // it disposes of itself
    moveOn->stop();
    answerWait->stop();
    answerLimit->stop();
    const bool complete = result == 0 && receiving;
    receiving = false;
    if (!complete) {
        if (result)
            serverFailed(transferProblem(result));
        else if (firstFailure.empty())
            serverFailed(_("no answer"));
        tryNext();
        return;
    }
    XMLTreeParser *answer = parsing;
    parsing = 0;
    if (!answer || !answer->Parse("", 0, 1) || !answer->RootNode() ||
        strcmp(answer->RootNode()->GetType(), "result")) {
        if (answer)
            delete answer;
        serverFailed(_("its answer is no directory answer"));
        tryNext();
        return;
    }
    deliver(answer, true);
}

// A server's answer goes to the listener; a whole one is kept for when none answers.
void DirectoryClient::deliver(XMLTreeParser *answer, bool keep)
{
    const eString server = order[tried - 1];
    eString last;
    if (eConfig::instance()->getKey(DIRECTORY_LAST_SERVER_KEY, last) || last != server)
        eConfig::instance()->setKey(DIRECTORY_LAST_SERVER_KEY, server.c_str());
    if (keep) {
        for (unsigned i = 0; i < sizeof cacheFolders / sizeof cacheFolders[0]; ++i)
            mkdir(boxPath(cacheFolders[i]).c_str(), 0755);
        const eString path = cachePath();
        eAtomicFile copy(path.c_str());
        if (!copy.isOpen() || !copy.write(body) || !copy.commit(false))
            eDebug("[directory] the answer cannot be kept: %s", strerror(errno));
        trimCache(path);
    }
    body = "";
    listener->directoryAnswered(answer, false, eString());
}

// A server that has not begun to answer in time, or not finished: the next one is asked.
void DirectoryClient::silent()
{
    serverFailed(_("no answer in time"));
    nextServer();
}

void DirectoryClient::nextServer()
{
    dropConnection();
    tryNext();
}

// The kept answers beyond the budget go, the oldest first; the one just kept stays.
void DirectoryClient::trimCache(const eString &kept)
{
    struct Kept {
        eString path;
        long long when; // ns
        long size;
    };
    std::vector<Kept> files;
    const eString folder = boxPath(cacheSubfolder);
    DIR *directory = opendir(folder.c_str());
    if (!directory)
        return;
    long total = 0;
    while (struct dirent *entry = readdir(directory)) {
        const eString path = folder + "/" + entry->d_name;
        struct stat info;
        if (entry->d_name[0] == '.' || lstat(path.c_str(), &info) || !S_ISREG(info.st_mode))
            continue;
        total += (long)info.st_size;
        if (path != kept)
            files.push_back(Kept{path, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                                 (long)info.st_size});
    }
    closedir(directory);
    std::sort(files.begin(), files.end(),
              [](const Kept &a, const Kept &b) { return a.when < b.when; });
    for (size_t i = 0; i < files.size() && total > cacheBudget; ++i) {
        if (unlink(files[i].path.c_str()) == 0)
            total -= files[i].size;
    }
}

eString DirectoryClient::cachePath() const
{
    return boxPath(cacheSubfolder) + "/" + cacheName(call);
}

void DirectoryClient::giveUp()
{
    if (parsing) {
        delete parsing;
        parsing = 0;
    }
    const eString reason = firstFailure.empty() ? eString(_("no server")) : firstFailure;
    eString kept;
    struct stat info;
    const eString path = cachePath();
    if (!stat(path.c_str(), &info) && readWholeFile(path.c_str(), kept)) {
        XMLTreeParser *answer = parseAnswer(kept);
        if (answer) {
            char when[64];
            struct tm local;
            localtime_r(&info.st_mtime, &local);
            strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
            eDebug("[directory] no server answered (%s): the answer kept at %s", reason.c_str(),
                   when);
            listener->directoryAnswered(answer, true, when);
            return;
        }
    }
    listener->directoryFailed(reason);
}

namespace
{
// The click's answer is of no interest.
class DiscardingSink : public eHTTPDataSource
{
public:
    explicit DiscardingSink(eHTTPConnection *connection) : eHTTPDataSource(connection) {}
    void haveData(void *, int) {}
};

eHTTPDataSource *discard(eHTTPConnection *connection)
{
    return new DiscardingSink(connection);
}
} // namespace

void DirectoryClient::countClick(const eString &stationUuid)
{
    if (stationUuid.empty() || stationUuid.find_first_of("/?#& ") != eString::npos)
        return;
    if (clickConnection) {
        delete clickConnection;
        clickConnection = 0;
    }
    const std::vector<eString> list =
        servers(foundServers ? *foundServers : std::vector<eString>());
    const eString address = list.front() + "/xml/url/" + stationUuid;
    int error = 0;
    eHTTPConnection *click = eHTTPConnection::doRequest(address.c_str(), eApp, &error);
    if (!click)
        return;
    eDebug("[directory] counting a click: %s", address.c_str());
    click->requestHeaders["User-Agent"] = userAgent;
    click->createDataSink.connect(&discard);
    click->transferDone.connect(SigC::slot(*this, &DirectoryClient::clickDone));
    clickConnection = click;
    click->start();
}

void DirectoryClient::clickDone(int result)
{
    if (result)
        eDebug("[directory] the click was not counted (%d)", result);
    clickConnection = 0; // it disposes of itself
}
