// Why an attempt of a download failed: the words in which the download control tells the run's
// scheduler what happened, so that a host's outage, a save folder that takes no file and a URL's
// own trouble can be told apart.
#pragma once

namespace vel {

// Connection: no answer at all (a refused or reset connection, a name not found, a TLS handshake
// that failed). Silent: the deadline came with nothing of an answer received. Stalled: an answer
// had begun and then brought no byte for a while. Transient: an answer 408, 500, 502, 503 or
// 504 (the server, or a proxy before it, timed the request out, failed, is overloaded or down for
// the moment). Throttled: an answer 429
// (too many requests: the request's timing, never the URL, is at fault). Saving: the save folder
// took no file (it is full or may not be written). Other: the URL's own trouble (a body broken
// off, a refused redirect or address, a save name that leads into a missing folder).
enum class AttemptFailure {
    None,
    Connection,
    Silent,
    Stalled,
    Transient,
    Throttled,
    Saving,
    Other
};

}  // namespace vel
