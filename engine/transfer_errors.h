// A transfer's result in words, for every status the user sees: no failure shows as a number.
#ifndef QUENLORA_ENGINE_TRANSFER_ERRORS_H
#define QUENLORA_ENGINE_TRANSFER_ERRORS_H

// What went wrong with a transfer that ended with result (one of eHTTPConnection's errors, or
// anything else), in a few translated words that read after a colon: "connection refused".
const char *transferProblem(int result);

#endif
