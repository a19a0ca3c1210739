#include "http_fetch.h"

#include <stdio.h>

#include <edebug.h>
#include <ehttpconnection.h>
#include <emainloop.h>
#include <etimer.h>

namespace
{
// A directory larger than this is none (a box's flash is small), and a download that takes
// longer than this is given up, whatever the server trickles.
const long largestAnswer = 16L << 20;
const int longestFetchMs = 60000;

class HttpFetch;

// Hands the answer's bytes to the fetch.
class FileSink : public eHTTPDataSource
{
    HttpFetch *fetch;

public:
    FileSink(eHTTPConnection *connection, HttpFetch *fetch)
        : eHTTPDataSource(connection), fetch(fetch)
    {
    }
    // Nothing of this object is touched after the fetch has had the data: it may end the
    // connection, and this receiver with it.
    void haveData(void *data, int length);
};

class HttpFetch : public DirectoryFetch, public SigC::Object
{
    eHTTPConnection *connection;
    eTimer *timeLimit;
    FILE *file;
    eString path;
    AnswerConverter convert;
    int limit;
    long written;
    bool done;
    bool good;

    // The fetch is over: the connection (when it is still ours) ended, the file closed.
    void finish(bool answered)
    {
        if (connection)
            delete connection;
        connection = 0;
        timeLimit->stop();
        const bool closed = file && fclose(file) == 0;
        file = 0;
        good = answered && closed && (!convert || convert(path.c_str(), limit));
        done = true;
    }

    eHTTPDataSource *answered(eHTTPConnection *answer)
    {
        if (answer->statusCode / 100 != 2) {
            eDebug("the directory answered HTTP %d %s", answer->statusCode,
                   answer->reasonText.c_str());
            finish(false);
            return 0;
        }
        return new FileSink(answer, this);
    }

    void transferDone(int result)
    {
        if (!connection)
            return;
        connection = 0; // it disposes of itself
        if (result != 0)
            eDebug("the directory's answer did not come (transfer result %d)", result);
        finish(result == 0);
    }

    void outOfTime()
    {
        eDebug("the directory's answer took longer than %d s", longestFetchMs / 1000);
        finish(false);
    }

public:
    HttpFetch(const char *address, const char *userAgent, const char *path, AnswerConverter convert,
              int limit)
        : connection(0), timeLimit(new eTimer(eApp)), file(0), path(path), convert(convert),
          limit(limit), written(0), done(false), good(false)
    {
        eDebug("download from %s", address);
        file = fopen(path, "w");
        int error = 0;
        if (file)
            connection = eHTTPConnection::doRequest(address, eApp, &error);
        if (!connection) {
            eDebug("the download cannot start (%s)", file ? "no address" : "no file");
            finish(false);
            return;
        }
        connection->requestHeaders["User-Agent"] = userAgent;
        connection->createDataSink.connect(SigC::slot(*this, &HttpFetch::answered));
        connection->transferDone.connect(SigC::slot(*this, &HttpFetch::transferDone));
        timeLimit->timeout.connect(SigC::slot(*this, &HttpFetch::outOfTime));
        timeLimit->start(longestFetchMs);
        connection->start();
    }
    ~HttpFetch()
    {
        if (connection)
            delete connection;
        if (file)
            fclose(file);
        delete timeLimit;
    }

    void received(const char *data, int length)
    {
        written += length;
        if (written > largestAnswer) {
            eDebug("the directory's answer is larger than %ld bytes", largestAnswer);
            finish(false);
            return;
        }
        if (fwrite(data, 1, length, file) != (size_t)length) {
            eDebug("the directory's answer cannot be written");
            finish(false);
        }
    }
    bool finished() const { return done; }
    bool succeeded() const { return good; }
};

void FileSink::haveData(void *data, int length)
{
    fetch->received((const char *)data, length);
}
} // namespace

DirectoryFetch *startHttpFetch(const char *address, const char *userAgent, const char *path,
                               AnswerConverter convert, int limit)
{
    return new HttpFetch(address, userAgent, path, convert, limit);
}
