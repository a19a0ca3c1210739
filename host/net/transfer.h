// The life of one HTTP transfer, from start to transferDone: the bounds on waiting for an
// answer and for data, the head of the response, and the hand-over of the body to the sink.
// curl does the network (CurlDriver) and ResponseHead reads the head; what the connection's
// user sees (its signals, the sink's haveData) runs from the loop, never inside curl, so that
// whatever the plug-in does there (pausing reads, a modal box) is safe.
#ifndef QUENLORA_NET_TRANSFER_H
#define QUENLORA_NET_TRANSFER_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curl_driver.h"
#include "ehttpconnection.h"
#include "eiobuffer.h"
#include "emainloop.h"
#include "response_head.h"
#include "timer.h"

struct eHTTPConnection::Transfer : private net::CurlDriver::Receiver {
    Transfer(eHTTPConnection &owner, eMainloop *loop, const char *url);
    ~Transfer() override;
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    void start();
    void disableRead();
    void enableRead();
    bool reading() const { return readsEnabled && stage != Stage::Finished; }
    void setReceiveBatch(int bytes) { curl.setReceiveBatch(bytes); }
    // False once the transfer is deleted, for code that runs after a signal.
    std::shared_ptr<const bool> aliveFlag() const { return alive; }

private:
    enum class Stage {
        Created,      // start not called yet
        Queued,       // started: curl gets it at the next turn of the loop
        AwaitingHead, // curl has it; the final response's head is not complete
        HeadComplete, // the sink is to be asked for
        Receiving,    // the body goes to the sink
        Finished,     // transferDone has been emitted
    };

    // What curl hands over.
    bool headerLine(const std::string &line) override;
    size_t body(const char *data, size_t length) override;
    void ended(CURLcode code, const char *why) override;
    void afterCurl() override;

    bool rawAnswer(const char *data, size_t length);
    void headComplete();
    void publishHead();
    void pump();
    void timeOut();
    void endWith(int result);
    void deliver();
    void finish();
    void noteActivity();
    int resultFor(CURLcode code) const;
    bool bodyRunsToClose() const;
    void idleCheck();

    eHTTPConnection &owner;
    std::string url;
    net::CurlDriver curl;
    net::ResponseHead head;
    Stage stage = Stage::Created;
    // The transfer's result once the network side is over; the body received before may
    // still be on its way to the sink.
    std::optional<int> result;
    // A bound of ours that ended the transfer (the head too large, an answer that is not
    // HTTP), which curl reports only as a refused callback.
    int ownFailure = 0;
    bool readsEnabled = true;
    bool delivering = false;

    eTimer pumpTimer; // deferred work: handing over to curl, resuming, deliveries
    eTimer answerTimer;
    eTimer idleTimer;

    // Body bytes received and not handed over yet, and the piece that hands them over.
    eIOBuffer received{65536};
    std::vector<char> piece;
    // When the last byte came; the idle timer looks at it when it expires.
    eMainloop::Clock::time_point lastByte;
    size_t headerBytes = 0;
    // An answer curl took for HTTP/0.9 ("ICY 401 Service Unavailable": only "ICY 200 OK" is
    // known to it as a status line), kept until its head is complete.
    std::string rawHead;
    // What waited in the kernel at the last idle check: bytes held back by a receive batch
    // are activity too.
    int waitingAtCheck = 0;
    std::unique_ptr<eHTTPDataSource> sink;
    // Cleared when the connection is deleted, so that code after a signal sees it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

#endif
