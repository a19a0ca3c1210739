/*
 * Turns a transfer's result code into a short translated phrase by matching it against
 * eHTTPConnection's error codes, each of which gets its own wording.
 */
#include "transfer_errors.h"

#include <ehttpconnection.h>
#include <gettext.h>

const char *transferProblem(int result)
{
    switch (result) {
    case eHTTPConnection::errorNotResolved:
        return _("host not found");
    case eHTTPConnection::errorNoConnection:
        return _("connection refused");
    case eHTTPConnection::errorBadAddress:
        return _("not a web address");
    case eHTTPConnection::errorTimeout:
        return _("no answer");
    case eHTTPConnection::errorTooManyRedirects:
        return _("too many redirects");
    case eHTTPConnection::errorBrokenTransfer:
        return _("the connection broke off");
    case eHTTPConnection::errorHeaderTooLarge:
        return _("the answer's headers are too long");
    case eHTTPConnection::errorSecurity:
        return _("secure connection failed");
    // Any result not matched above, whether an unlisted eHTTPConnection code or anything else,
    // gets this generic phrase.
    default:
        return _("network error");
    }
}
