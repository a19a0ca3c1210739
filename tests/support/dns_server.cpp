/*
 * Builds DNS replies in wire format and runs a loopback server that answers queries with them. The
 * constructor binds a UDP socket and a TCP listener on one port, then starts a thread in serve,
 * which polls both sockets and a stop pipe until the destructor writes to that pipe and joins.
 * answerUdp and answerTcp each read one query, pass it to replyTo, which parses the question with
 * questionOf and calls the answerer, and send back whatever it returns. dnsReply and the put
 * helpers give answerers a way to build those replies from a query and records.
 */
#include "dns_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support
{

namespace
{
// The most a reply over UDP may be without EDNS.
const size_t largestUdpReply = 512;
// The question starts right after the twelve-byte header, which is where questionOf reads and
// where the 0xc00c name pointer points.
const int headerBytes = 12;

// The question's name and type; false when the query is no question.
bool questionOf(const std::string &query, std::string &name, int &type, size_t &end)
{
    size_t at = headerBytes;
    name.clear();
    while (at < query.size()) {
        const unsigned length = static_cast<unsigned char>(query[at++]);
        if (length == 0)
            break;
        // A length above 63 or one running past the end means no question, so compressed names and
        // cut-off queries are refused.
        if (length > 63 || at + length > query.size())
            return false;
        if (!name.empty())
            name += '.';
        name += query.substr(at, length);
        at += length;
    }
    // Type and class take four bytes after the name, and end is the offset just past them, where
    // the question stops.
    if (at + 4 > query.size())
        return false;
    type = (static_cast<unsigned char>(query[at]) << 8) | static_cast<unsigned char>(query[at + 1]);
    end = at + 4;
    return true;
}

bool readAll(int fd, char *into, size_t size)
{
    while (size) {
        const ssize_t got = read(fd, into, size);
        if (got <= 0)
            return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}
} // namespace

// Big-endian, two bytes: 0x8180 gives 0x81 then 0x80, and bits above sixteen are dropped.
void putDns16(std::string &out, int value)
{
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

void putDns32(std::string &out, long value)
{
    putDns16(out, static_cast<int>((value >> 16) & 0xffff));
    putDns16(out, static_cast<int>(value & 0xffff));
}

// Length-prefixed labels ended by a zero byte: a.bc gives 1 a 2 bc 0, and an empty name gives the
// zero byte alone.
std::string dnsName(const std::string &dotted)
{
    std::string out;
    size_t at = 0;
    while (at < dotted.size()) {
        size_t end = dotted.find('.', at);
        if (end == std::string::npos)
            end = dotted.size();
        out += static_cast<char>(end - at);
        out += dotted.substr(at, end - at);
        at = end + 1;
    }
    return out + '\0';
}

std::string srvData(int priority, int weight, int port, const std::string &target)
{
    std::string data;
    putDns16(data, priority);
    putDns16(data, weight);
    putDns16(data, port);
    return data + dnsName(target);
}

// A malformed query gives the empty string, which the server sends as no answer.
std::string dnsReply(const std::string &query, const std::vector<DnsRecord> &records,
                     int responseCode)
{
    std::string name;
    int type = 0;
    size_t questionEnd = 0;
    if (query.size() < headerBytes || !questionOf(query, name, type, questionEnd))
        return "";
    std::string out = query.substr(0, 2); // the id
    putDns16(out, 0x8180 | responseCode); // a response, recursion desired and available
    putDns16(out, 1);
    putDns16(out, static_cast<int>(records.size()));
    putDns16(out, 0);
    putDns16(out, 0);
    // The question is copied byte for byte from the query, after counts of one question, one
    // answer per record and no others.
    out += query.substr(headerBytes, questionEnd - headerBytes);
    for (const DnsRecord &record : records) {
        putDns16(out, 0xc00c); // the question's name
        putDns16(out, record.type);
        putDns16(out, 1);
        putDns32(out, 300);
        putDns16(out, static_cast<int>(record.data.size()));
        out += record.data;
    }
    return out;
}

DnsServer::DnsServer(Answerer answerer) : answerer(std::move(answerer))
{
    // The same port over both: a free UDP port, then TCP on it (tried again where TCP's is taken).
    for (int attempt = 0; attempt < 20 && boundPort == 0; ++attempt) {
        // Binding to port 0 lets the kernel pick a free UDP port, and getsockname writes it back
        // into address, so TCP binds that same number.
        udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(udp, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            getsockname(udp, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            throw std::runtime_error("no UDP port for the DNS server");
        tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // If TCP cannot bind or listen there, both sockets close and a new UDP port is tried, up
        // to 20 times.
        setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(tcp, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            listen(tcp, 8) == 0) {
            boundPort = ntohs(address.sin_port);
            break;
        }
        close(udp);
        close(tcp);
        udp = tcp = -1;
    }
    if (!boundPort || pipe(stopPipe) != 0)
        throw std::runtime_error("no port for the DNS server");
    thread = std::thread([this] { serve(); });
}

DnsServer::~DnsServer()
{
    const char stop = 1;
    if (write(stopPipe[1], &stop, 1) != 1) {
        // The thread still ends when the pipe closes below... after the join: nothing to do.
    }
    // The descriptors close only after the join, because the thread polls them until the stop byte
    // arrives.
    thread.join();
    for (int fd : {udp, tcp, stopPipe[0], stopPipe[1]})
        if (fd >= 0)
            close(fd);
}

std::string DnsServer::address() const
{
    return "127.0.0.1:" + std::to_string(boundPort);
}

void DnsServer::serve()
{
    for (;;) {
        pollfd fds[3] = {{stopPipe[0], POLLIN, 0}, {udp, POLLIN, 0}, {tcp, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0)
            continue;
        // Stop is checked before the sockets, so queries still queued when the destructor writes
        // go unanswered.
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN)
            answerUdp();
        if (fds[2].revents & POLLIN)
            answerTcp();
    }
}

std::string DnsServer::replyTo(const std::string &query)
{
    std::string name;
    int type = 0;
    size_t end = 0;
    if (query.size() < headerBytes || !questionOf(query, name, type, end))
        return "";
    // Only well-formed questions are counted and reach the answerer, and the counter is atomic
    // because tests read it from their own thread.
    ++asked;
    return answerer(query, name, type);
}

void DnsServer::answerUdp()
{
    char buffer[largestUdpReply];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (got <= 0)
        return;
    std::string reply = replyTo(std::string(buffer, static_cast<size_t>(got)));
    if (reply.empty())
        return;
    if (reply.size() > largestUdpReply) {
        // Cut to the header and the question, with the TC bit and no records: the client
        // asks again over TCP.
        std::string name;
        int type = 0;
        size_t questionEnd = 0;
        // The reply begins with the header and the copied question, so parsing it again finds
        // where the question ends.
        questionOf(reply, name, type, questionEnd);
        reply.resize(questionEnd);
        reply[2] = static_cast<char>(reply[2] | 0x02);
        // Bytes 6 to 11 hold the answer, authority and additional counts, and they are zeroed to
        // match the records cut away.
        for (int i = 6; i < headerBytes; ++i)
            reply[i] = 0;
    }
    sendto(udp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), size);
}

void DnsServer::answerTcp()
{
    const int client = accept4(tcp, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    unsigned char length[2];
    std::string query;
    if (readAll(client, reinterpret_cast<char *>(length), 2)) {
        // The query is prefixed by a two-byte big-endian length; a zero length or a short read
        // leaves it empty and unanswered.
        query.resize((length[0] << 8) | length[1]);
        if (!readAll(client, &query[0], query.size()))
            query.clear();
    }
    if (!query.empty()) {
        // This is counted before parsing, so a malformed TCP query raises tcpQuestions but not
        // questions.
        ++askedOverTcp;
        std::string reply = replyTo(query);
        if (!reply.empty()) {
            std::string framed;
            putDns16(framed, static_cast<int>(reply.size()));
            framed += reply;
            size_t sent = 0;
            while (sent < framed.size()) {
                const ssize_t done = write(client, framed.data() + sent, framed.size() - sent);
                if (done <= 0)
                    break;
                sent += static_cast<size_t>(done);
            }
        }
    }
    close(client);
}

} // namespace testing_support
