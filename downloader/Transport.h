// The transfers that the download controls run, behind one interface: the program's own over
// libcurl (CurlTransport), and, in the tests, a simulated network that stands in for it on the
// platform door's clock. What a transfer reports, and when, is the same for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vel {

struct TransferRequest {
    std::string url;
    // Sent as Basic credentials (at once, not after a refusal) when withCredentials is set.
    bool withCredentials = false;
    std::string userName;
    std::string password;
};

struct TransferOutcome {
    // A final status and a body that the transport reports whole. For a redirect (see
    // redirectTo) the redirect's own page is not the content and was not handed to the client.
    bool whole = false;
    // The final HTTP status, 0 when none came.
    int status = 0;
    // For an answer 301, 302, 303, 307 or 308 with a Location: where it leads, resolved against
    // the request's address (as the server wrote it where it could not be resolved).
    std::string redirectTo;
    // The client refused body bytes (its file could not take them).
    bool clientRefused = false;
    // Why the transfer is not whole: the transport's error text, or the framing that was refused.
    std::string error;
    // The delay that the final answer's Retry-After asked for, in milliseconds: its seconds, or
    // the time until its HTTP date (0 for a date past); -1 when it has none that can be read.
    std::int64_t retryAfterMs = -1;
};

// The receiver of one transfer's events.
class TransferClient {
public:
    // Body bytes of the final response, in order. The client stores them and returns, never
    // yields, starts or aborts a transfer. False ends the transfer (the end reports
    // clientRefused).
    virtual bool TakeTransferBody(const char* data, std::size_t size) = 0;
    // The head of the final response has come (not for a redirect). From the event loop.
    virtual void TransferHeadArrived(int status) = 0;
    // The transfer has ended; nothing more comes of it. From the event loop.
    virtual void TransferEnded(const TransferOutcome& outcome) = 0;

protected:
    ~TransferClient() = default;
};

class Transport {
public:
    using Id = std::uint64_t;

    virtual ~Transport() = default;
    // Starts a GET of the address; its events go to the client (never from inside this call)
    // until it ends or is aborted. Returns the transfer's id (never 0).
    virtual Id Start(const TransferRequest& request, TransferClient& client) = 0;
    // Stops the transfer and drops its events still to come; an ended or unknown id is ignored.
    // Not from inside TakeTransferBody.
    virtual void Abort(Id id) = 0;
    // How far the transfer's body has come: when it last moved, on the door's monotonic clock
    // (its bytes came, or a step of its decoding ran; 0 before its body began, -1 for an ended or
    // unknown id), and the bytes of it received, as they came over the connection (before any
    // decoding).
    struct Progress {
        std::int64_t lastActivityMs = -1;
        std::uint64_t receivedBytes = 0;
    };
    virtual Progress ProgressOf(Id id) const = 0;
};

}  // namespace vel
