// The simulated network of the schedule's tests.
#include "SimNetwork.h"

#include <algorithm>

namespace vel::testing {

SimNetwork::SimNetwork(unsigned seed, SimJitter jitter) : random_(seed), jitter_(jitter) {}

void SimNetwork::AddHost(const std::string& name, Behaviour behaviour) {
    hosts_[name] = std::move(behaviour);
}

std::string SimNetwork::Url(const std::string& host, int n) {
    return "http://" + host + "/p/" + std::to_string(n);
}

// A status of 200 gives the line "<host> page <n>\n", any other "status <s> of <host> page <n>\n".
// A negative byte count returns that line once; otherwise the line repeats, the last copy cut
// short, to exactly that many bytes. With the line "h page 1\n" (9 bytes), 20 bytes give two whole
// lines and "h ", and 0 bytes give "".
std::string SimNetwork::Body(const std::string& host, int n, int status, std::int64_t bytes) {
    const std::string line =
        (status == 200 ? host + " page "
                       : "status " + std::to_string(status) + " of " + host + " page ") +
        std::to_string(n) + "\n";
    if (bytes < 0) return line;
    std::string body;
    body.reserve(static_cast<std::size_t>(bytes));
    while (body.size() < static_cast<std::size_t>(bytes))
        body.append(line, 0, std::min(line.size(), static_cast<std::size_t>(bytes) - body.size()));
    return body;
}

// The host is the text between "://" and the next '/', and the number is read by atoi after the
// last '/', so a non-numeric tail gives 0. Without reach jitter, Reach, and with it the host's
// behaviour, runs before Start returns.
Transport::Id SimNetwork::Start(const TransferRequest& request, TransferClient& client) {
    // "http://<host>/p/<n>"
    const std::string& url = request.url;
    const std::size_t hostAt = url.find("://") == std::string::npos ? 0 : url.find("://") + 3;
    const std::size_t path = url.find('/', hostAt);
    SimServed s;
    s.host = url.substr(hostAt, path == std::string::npos ? std::string::npos : path - hostAt);
    const std::size_t number = url.rfind('/');
    s.n = number == std::string::npos ? 0 : std::atoi(url.c_str() + number + 1);
    s.at = door().MonotonicMs();

    const Id id = ++lastId_;
    Transfer& t = transfers_[id];
    t.client = &client;
    t.served = served_.size();
    served_.push_back(s);
    if (jitter_.reachMs > 0)
        Next(id, Draw(jitter_.reachMs), &SimNetwork::Reach);
    else
        Reach(id);
    return id;
}

void SimNetwork::Reach(Id id) {
    Transfer& t = transfers_.at(id);
    SimServed& s = served_[t.served];
    s.reachedAt = door().MonotonicMs();
    // The request's last field counts this host's requests, this one included, so a behaviour can
    // answer its first request differently from later ones.
    const SimRequest r{s.host, s.n, s.reachedAt, ++requestsOf_[s.host]};
    const auto host = hosts_.find(r.host);
    if (host == hosts_.end())
        t.answer.kind = SimAnswer::Kind::Unresolved;
    else
        t.answer = host->second(r);
    // A silent answer schedules nothing, so the transfer stays open until it is aborted.
    if (t.answer.kind != SimAnswer::Kind::Silent)
        Next(id, std::max<std::int64_t>(t.answer.headAfterMs, 0) + Draw(jitter_.headMs),
             &SimNetwork::SendHead);
}

std::int64_t SimNetwork::Draw(std::int64_t maxMs) {
    // The generator's own numbers, which the standard fixes, not a distribution, which each
    // library makes its own way.
    if (maxMs <= 0) return 0;
    // The result lies in [0, maxMs]: with maxMs 3, the generator's number modulo 4 gives 0 to 3.
    return static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(maxMs + 1));
}

// An unknown id is ignored. The client is not told of the end; only the served record gets its end
// time.
void SimNetwork::Abort(Id id) {
    const auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    if (it->second.timer != 0) door().CancelTimer(it->second.timer);
    served_[it->second.served].endedAt = door().MonotonicMs();
    transfers_.erase(it);
}

Transport::Progress SimNetwork::ProgressOf(Id id) const {
    const auto it = transfers_.find(id);
    if (it == transfers_.end()) return {};
    return {it->second.lastActivity, it->second.sent};
}

void SimNetwork::Next(Id id, std::int64_t ms, void (SimNetwork::*step)(Id)) {
    // The step runs only if the transfer still exists, since it may have ended or been aborted
    // meanwhile. Clearing the timer first keeps a later Abort from cancelling a timer that has
    // already fired.
    transfers_.at(id).timer = door().StartTimer(ms, [this, id, step] {
        const auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        it->second.timer = 0;
        (this->*step)(id);
    });
}

void SimNetwork::SendHead(Id id) {
    Transfer& t = transfers_.at(id);
    const SimAnswer& a = t.answer;
    const SimServed& s = served_[t.served];
    if (a.kind != SimAnswer::Kind::Page) {  // refused or unresolved (a silent one never gets here)
        End(id, {false, 0, "", false,
                 a.kind == SimAnswer::Kind::Refused
                     ? "Failed to connect to " + s.host + ": Connection refused"
                     : "Could not resolve host: " + s.host});
        return;
    }
    t.body = Body(s.host, s.n, a.status, a.bodyBytes);
    t.lastActivity = door().MonotonicMs();
    served_[t.served].status = a.status;
    served_[t.served].bodyBytes = a.bodyBytes;
    t.client->TransferHeadArrived(a.status);
    // The client may abort the transfer while it takes the head.
    if (transfers_.count(id) == 0) return;
    if (a.dripEveryMs > 0 || a.bytesPerSecond > 0) {
        Next(id, a.dripEveryMs > 0 ? a.dripEveryMs : 100, &SimNetwork::SendBody);
        return;
    }
    SendBody(id);
}

void SimNetwork::SendBody(Id id) {
    Transfer& t = transfers_.at(id);
    const SimAnswer& a = t.answer;
    // Dripping sends one byte per step, and a byte rate sends a tenth of it every 100 ms: 5000
    // bytes per second gives 500 bytes per step, and a rate under 10 gives 1 byte.
    const std::size_t piece =
        a.dripEveryMs > 0 ? 1
        : a.bytesPerSecond > 0
            ? static_cast<std::size_t>(std::max<std::int64_t>(a.bytesPerSecond / 10, 1))
            : t.body.size();
    std::size_t end = t.body.size();
    if (a.stallAfter >= 0) end = std::min(end, static_cast<std::size_t>(a.stallAfter));
    if (a.breakAfter >= 0) end = std::min(end, static_cast<std::size_t>(a.breakAfter));
    if (a.dripEveryMs > 0) end = t.body.size() + 1;  // never the end
    if (!Send(id, std::min(piece, end > t.sent ? end - t.sent : 0))) return;
    Transfer& now = transfers_.at(id);
    if (now.sent < end) {
        Next(id, a.dripEveryMs > 0 ? a.dripEveryMs : 100, &SimNetwork::SendBody);
        return;
    }
    // The stall point reached: no further step is scheduled and no end is reported.
    if (a.stallAfter >= 0 && now.sent < now.body.size()) return;  // stalled for ever
    TransferOutcome o;
    o.status = a.status;
    // With a 100-byte body broken after 40 bytes, the error reads "transfer closed with 60 bytes
    // remaining to read".
    if (a.breakAfter >= 0 && now.sent < now.body.size()) {
        o.error = "transfer closed with " + std::to_string(now.body.size() - now.sent) +
                  " bytes remaining to read";
    } else {
        o.whole = true;
        // The text is read as whole seconds, so "2" gives 2000 ms.
        if (!a.retryAfter.empty()) o.retryAfterMs = std::stoll(a.retryAfter) * 1000;
    }
    End(id, o);
}

// Once the body has all been sent, a piece is a single '.', whatever the count asked for. A client
// that refuses a piece ends the transfer with an error, and false tells the caller to stop.
bool SimNetwork::Send(Id id, std::size_t bytes) {
    Transfer& t = transfers_.at(id);
    if (bytes == 0) return true;
    const std::size_t from = std::min(t.sent, t.body.size());
    const std::string piece =
        from < t.body.size() ? t.body.substr(from, bytes) : std::string(1, '.');
    t.sent += bytes;
    t.lastActivity = door().MonotonicMs();
    if (t.client->TakeTransferBody(piece.data(), piece.size())) return true;
    End(id, {false, served_[t.served].status, "", true, "the file did not take the body"});
    return false;
}

// The id must exist. The transfer is erased before the client hears of its end, so the client's
// callback no longer finds it.
void SimNetwork::End(Id id, const TransferOutcome& outcome) {
    const auto it = transfers_.find(id);
    TransferClient* client = it->second.client;
    SimServed& s = served_[it->second.served];
    s.endedAt = door().MonotonicMs();
    s.whole = outcome.whole;
    transfers_.erase(it);
    client->TransferEnded(outcome);
}

}  // namespace vel::testing
