/*
 * Downloads a web address into memory with the host's HTTP connection and writes it to the file
 * only when the transfer ends in time, under the size limit, without a transfer error and with
 * status 200. Once the answer begins, the connection's createDataSink signal makes a Collector.
 * The Collector appends each chunk to a body string and sets a tooLarge flag, both shared with the
 * caller. transferDone records the result code, and the main loop runs until either flag is set or
 * the time is up. Fixed-order checks then pick at most one message.
 */
#include "fetch_to_file.h"

#include <cstdio>
#include <fstream>

#include "ehttpconnection.h"
#include "mainloop.h"

namespace app
{
namespace
{
class Collector : public eHTTPDataSource
{
public:
    Collector(eHTTPConnection *connection, std::string &body, long limit, bool &tooLarge)
        : eHTTPDataSource(connection), body(body), limit(limit), tooLarge(tooLarge)
    {
    }
    // Compares before appending, so the body never exceeds limit: with limit 1048576, a body of
    // 1048000 and a chunk of 1000, 1049000 is over and nothing is appended. Every later chunk is
    // dropped.
    void haveData(void *data, int length) override
    {
        if (tooLarge)
            return;
        if (static_cast<long>(body.size()) + length > limit) {
            tooLarge = true;
            connection->disableRead(); // the fetch ends at the next turn
            return;
        }
        body.append(static_cast<const char *>(data), length);
    }

private:
    std::string &body;
    long limit;
    bool &tooLarge;
};

// Codes not listed here, unknown ones included, get the generic message.
std::string describe(int result)
{
    switch (result) {
    case eHTTPConnection::errorNotResolved:
        return "the host name cannot be resolved";
    case eHTTPConnection::errorNoConnection:
        return "the server cannot be reached";
    case eHTTPConnection::errorBadAddress:
        return "not an http or https address";
    case eHTTPConnection::errorTimeout:
        return "no answer in time";
    case eHTTPConnection::errorTooManyRedirects:
        return "too many redirects";
    case eHTTPConnection::errorSecurity:
        return "the secure connection failed";
    default:
        return "the transfer failed";
    }
}
} // namespace

Fetched fetchToFile(const std::string &url, const std::string &path, long limit,
                    std::chrono::milliseconds time)
{
    Fetched fetched;
    int error = 0;
    // When no connection comes back, the code left in error becomes the message, and the sinks
    // below are never connected.
    eHTTPConnection *connection = eHTTPConnection::doRequest(url.c_str(), eApp, &error);
    if (!connection) {
        fetched.error = describe(error);
        return fetched;
    }
    connection->requestHeaders["User-Agent"] = "Quenlora/" QUENLORA_VERSION;
    std::string body;
    bool tooLarge = false;
    bool done = false;
    int result = 0;
    int status = 0;
    connection->createDataSink.connect([&](eHTTPConnection *c) -> eHTTPDataSource * {
        status = c->statusCode;
        fetched.reached = c->effectiveUrl;
        return new Collector(c, body, limit, tooLarge);
    });
    connection->transferDone.connect([&](int code) {
        result = code;
        done = true;
    });
    connection->start();
    // The wait also stops on tooLarge, so an oversize answer does not wait out the time.
    const bool inTime = eApp->runUntil([&] { return done || tooLarge; }, time);
    // Only a transfer that never signalled its end, because it was too large or out of time, is
    // deleted here.
    if (!done)
        delete connection; // ends the transfer; nothing of it is signalled any more
    // Size comes first, so an oversize answer that also ran out of time reports size. limit >> 20
    // gives whole MiB: 5242880 prints "5 MB", and a limit under 1048576 prints "0 MB".
    if (tooLarge) {
        fetched.error = "the answer is larger than " + std::to_string(limit >> 20) + " MB";
    } else if (!inTime) {
        fetched.error = "no answer in time";
    } else if (result) {
        fetched.error = describe(result);
    } else if (status != 200) {
        fetched.error = "the server answered " + std::to_string(status);
    } else {
        // The file is opened only on full success, so a failed fetch leaves any earlier file
        // untouched.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // The stream's failure state is sticky, so this one check also catches a file that could
        // not be opened or a failed write.
        if (!out.flush())
            fetched.error = "cannot write " + path;
    }
    return fetched;
}

} // namespace app
