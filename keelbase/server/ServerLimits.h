#pragma once
// Every cap and time-out that guards a connection against its peer. Each
// server holds one record; connections without a server use their thread's
// default record. Tests set small values.

#include <cstdint>

namespace keelbase {

struct ServerLimits {
    // A header block that grows past this without its blank line: 400 and close.
    int64_t maxHeaderBytes = 64 * 1024;
    // A message body, before and after inflation.
    int64_t maxBodyBytes = 16 * 1024 * 1024;
    // Names a request may carry in its header fields, and again in its query: past it, 400.
    int32_t maxNames = 1000;
    // Parts of a multipart request body (its form fields and files): past it, 413.
    int32_t maxParts = 1000;
    // What all the connections of one server may hold in memory together:
    // request bodies (what reading one costs, reserved as it begins: held or
    // read back from its spool file, inflated, cut into parts and made into
    // form text), bytes pipelined behind an unanswered request, and answers
    // waiting to be sent. A request that would pass it is answered 503 and
    // closed; a connection pipelining past it is closed.
    int64_t memoryBudgetBytes = 128 * 1024 * 1024;
    // The total size of one upload; also how far a reply's data may fill a
    // file attached without a side record.
    int64_t maxFileBytes = int64_t(1) << 30;
    // From a message's first byte until its header is complete.
    int32_t headerTimeoutMs = 15000;
    // Between two arrivals of a body.
    int32_t bodyTimeoutMs = 30000;
    // A kept-alive connection waiting for its next message.
    int32_t keepAliveTimeoutMs = 60000;
    // A request that no handler or servlet has ended; once its answer is
    // going out, from the last time the peer took some of it.
    int32_t replyTimeoutMs = 60000;
};

}  // namespace keelbase
