// The head of an HTTP response, read line by line as it arrives: the status line (HTTP/1.x,
// or ICY from SHOUTcast servers), the header fields, and the blank line that ends the block.
// A transfer may see several blocks (interim answers, redirects, a proxy's answer to CONNECT);
// each status line starts the head again. Nothing here touches the network.
#ifndef QUENLORA_NET_RESPONSE_HEAD_H
#define QUENLORA_NET_RESPONSE_HEAD_H

#include <map>
#include <string>

namespace net
{

using HeaderFields = std::map<std::string, std::string>; // names in lower case

// Whether an answer is a redirect the client follows: a 3xx with somewhere to go, other than
// 304 Not Modified, which is an answer of its own.
bool isFollowedRedirect(int statusCode, const HeaderFields &fields);

class ResponseHead
{
public:
    // What the blank line at the end of a block made of it.
    enum class BlockEnd {
        Final,    // the response whose body follows
        Interim,  // 1xx: another status line follows
        Redirect, // followed to its location: another response follows
        Tunnel,   // a proxy's answer to CONNECT: the server's response follows
    };

    // Whether a line (with or without its line end) is a status line this reader knows.
    static bool isStatusLine(const std::string &line);

    // One line of the head, its line end included or not. A status line starts a new block;
    // a field adds to the current one (a repeated name: the last value counts); a line that
    // starts with a blank continues the field before it.
    void take(const std::string &line);
    // Whether the line is the blank one that ends a block.
    static bool isBlankLine(const std::string &line);
    // The block has ended with its blank line; fromProxy: the client knows it for the proxy's
    // answer to its CONNECT, which is no answer of the server's whatever its code.
    BlockEnd endBlock(bool fromProxy = false) const;

    bool statusLineSeen() const { return statusSeen; }
    int statusCode() const { return code; }
    const std::string &reason() const { return reasonText; }
    const HeaderFields &fields() const { return headerFields; }

private:
    bool statusSeen = false;
    int code = 0;
    std::string reasonText;
    HeaderFields headerFields;
    std::string lastName; // the field a continuation line extends
};

} // namespace net

#endif
