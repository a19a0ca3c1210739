/*
 * Fetches one HTTP resource into body through a single connection. Sink hands each chunk of the
 * answer to received, which enforces the size limit. The single-shot timer enforces the time
 * limit, and is also started with a zero delay so that failures found early are reported from the
 * main loop rather than from within start or a data callback. Each ending path goes through
 * finish, which sets ok and emits done.
 */
#include "body_fetch.h"

#include <gettext.h>

#include <emainloop.h>
#include <transfer_errors.h>

class BodyFetch::Sink : public eHTTPDataSource
{
public:
    Sink(eHTTPConnection *connection, BodyFetch *fetch) : eHTTPDataSource(connection), fetch(fetch)
    {
    }
    void haveData(void *data, int length) override
    {
        fetch->received(static_cast<const char *>(data), length);
    }

private:
    BodyFetch *fetch;
};

BodyFetch::BodyFetch(const eString &address, long long rangeStart, long long rangeLength,
                     size_t limit, int timeLimitMs)
    : ok(false), address(address), rangeStart(rangeStart), rangeLength(rangeLength), limit(limit),
      timeLimitMs(timeLimitMs), connection(0), timeLimit(new eTimer(eApp)), tooLarge(false)
{
    timeLimit->timeout.connect(SigC::slot(*this, &BodyFetch::outOfTime));
}

BodyFetch::~BodyFetch()
{
    if (connection) {
        // The member is cleared before the delete, so it never points at a connection being torn
        // down.
        eHTTPConnection *running = connection;
        connection = 0;
        delete running;
    }
    delete timeLimit;
}

void BodyFetch::start()
{
    int error = 0;
    connection = eHTTPConnection::doRequest(address.c_str(), eApp, &error);
    if (!connection) {
        // Reported from the main loop, as a transfer's end is.
        problem = transferProblem(error);
        // A zero delay makes outOfTime report the problem from the main loop, after start has
        // returned.
        timeLimit->start(0, true);
        return;
    }
    connection->requestHeaders["User-Agent"] = "Quenlora-mp3/1.0.0";
    if (rangeStart >= 0) {
        eString range;
        // The range is inclusive: start 1000 with length 500 gives "bytes=1000-1499".
        range.sprintf("bytes=%lld-%lld", rangeStart, rangeStart + rangeLength - 1);
        connection->requestHeaders["Range"] = range;
    }
    connection->createDataSink.connect(SigC::slot(*this, &BodyFetch::answered));
    connection->transferDone.connect(SigC::slot(*this, &BodyFetch::transferDone));
    connection->start();
    timeLimit->start(timeLimitMs, true);
}

eHTTPDataSource *BodyFetch::answered(eHTTPConnection *answer)
{
    if (answer != connection)
        return 0;
    const int status = answer->statusCode;
    // A refusal is recorded, but a sink is still returned; received then discards what the server
    // sends.
    if (status != 200 && status != 206) {
        eString reason;
        reason.sprintf(_("HTTP %d"), status);
        if (!answer->reasonText.empty())
            reason += " (" + answer->reasonText + ")";
        problem = reason;
    }
    reached = answer->effectiveUrl;
    return new Sink(answer, this);
}

void BodyFetch::received(const char *data, int length)
{
    if (!problem.empty() || tooLarge)
        return; // a refusal's body, or what is beyond the bound, is not kept
    // Past the limit, the partial body is dropped and reading is disabled. The zero-delay timer
    // then lets outOfTime delete the connection. With a limit of 1048576, the problem reads
    // "larger than 1024 KB".
    if (body.size() + length > limit) {
        tooLarge = true;
        body.clear();
        connection->disableRead(); // ended below, from the main loop
        problem.sprintf(_("larger than %d KB"), (int)(limit / 1024));
        timeLimit->start(0, true);
        return;
    }
    body.append(data, length);
}

void BodyFetch::transferDone(int result)
{
    connection = 0; // it deletes itself
    // An earlier problem, such as an HTTP status or the size limit, takes precedence over the
    // transfer's result code.
    if (problem.empty() && result != 0)
        problem = transferProblem(result);
    finish(problem);
}

void BodyFetch::outOfTime()
{
    // With no connection left, this only reports a problem set earlier.
    if (connection) {
        eHTTPConnection *running = connection;
        connection = 0;
        delete running;
        if (problem.empty())
            problem = _("no answer in time");
    }
    finish(problem);
}

void BodyFetch::finish(const eString &why)
{
    timeLimit->stop();
    ok = why.empty();
    // A failed fetch never leaves a partial body behind.
    if (!ok)
        body.clear();
    done.emit(this);
}
