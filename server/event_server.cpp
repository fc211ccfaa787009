// The event loops and their connections (see event_server.h). Loop 0 owns the listening socket
// and deals accepted connections to the loops in turn; each loop reads with edge-triggered epoll
// and drives each connection through reading, handling, writing and, after an answer that ends
// it, draining, in one loop (pump) rather than by calls nested in each other, so a client that
// pipelines many requests costs no stack. Answers given later, from another thread, arrive
// through the loop's inbox; the loop's eventfd is written only to wake a loop that sleeps, once
// for everything posted while it does: on a virtual machine waking a thread costs the waker
// several microseconds, and an awake loop looks at its inbox after each round anyway. A loop is
// its thread's AnswerQueue: the batch writer hands it the answers of a committed batch in one
// message, and the loop makes and writes them itself.
#include "server/event_server.h"

#include "server/answer_queue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spdlog/spdlog.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace mirel::server {

namespace {

constexpr std::uint64_t kListenId = 0, kWakeId = 1;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMaxEvents = 256;
// After an answer that closes the connection, what the client still sends is read and dropped
// for a while, so that closing with unread bytes does not reset the answer away.
constexpr std::size_t kMaxDrain = 1024 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kAwaitAnswers = std::chrono::microseconds(30);
constexpr std::size_t kKeepBuffer = 64 * 1024;  // larger buffers are freed once idle
const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

std::string peerName(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    } else if (a.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
    }
    std::string s = buf;
    if (s.rfind("::ffff:", 0) == 0 && s.find('.') != std::string::npos) s.erase(0, 7);
    return s;
}

double millisSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

class EventServer::Loop final : public AnswerQueue {
public:
    Loop(EventServer& server, std::size_t index) : server_(server), index_(index) {}
    ~Loop() override {
        // Answers handed over after the loop stopped are still given (and logged), to
        // connections that are gone.
        std::vector<Message> left;
        {
            std::lock_guard lock(mutex_);
            left.swap(inbox_);
        }
        for (auto& m : left)
            for (auto& a : m.answers) a();
        for (auto& [id, c] : conns_) ::close(c->fd);
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        if (reserveFd_ >= 0) ::close(reserveFd_);
    }

    bool init(std::string* error) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epoll_ < 0 || wake_ < 0 || !watch(wake_, kWakeId, EPOLLIN)) {
            if (error) *error = std::string("cannot start an event loop: ") + std::strerror(errno);
            return false;
        }
        if (index_ == 0) {
            reserveFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (!watch(server_.listenFd_, kListenId, EPOLLIN)) {
                if (error) *error = std::string("cannot watch the socket: ") + std::strerror(errno);
                return false;
            }
        }
        return true;
    }

    void run();

    // From any thread: a connection accepted by loop 0, counted against bucket (none for a
    // trusted proxy's).
    void adopt(int fd, std::string peer, std::string bucket) {
        post(Message{Message::Adopt, 0, fd, std::move(peer), {}, false, {}, std::move(bucket)});
    }
    // From any thread: the answer to a connection's request.
    void answer(std::uint64_t id, std::string bytes, bool close) {
        if (std::this_thread::get_id() == thread_) {
            // Answered on this loop's own thread: by a handler at once, inside pump(), or by a
            // write this thread committed for one of its connections. Written after this round
            // of events; the connection being pumped is written sooner, when its handler returns.
            if (auto it = conns_.find(id); it != conns_.end()) {
                setAnswer(*it->second, std::move(bytes), close);
                answered_.push_back(id);
            }
            return;
        }
        post(Message{Message::Answer, id, -1, {}, std::move(bytes), close, {}, {}});
    }
    void runAnswers(std::vector<std::function<void()>> answers) override {
        post(Message{Message::Run, 0, -1, {}, {}, false, std::move(answers), {}});
    }
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    }
    void checkSoon() {
        checkNow_ = true;
        wake();
    }

private:
    enum class Phase { Reading, Handling, Writing, Draining };
    struct Conn {
        int fd = -1;
        std::uint64_t id = 0;
        std::string peer;
        bool fromProxy = false;  // the peer is a trusted proxy: its requests name the client
        std::string countedAs;   // the client bucket this connection counts against, if any
        Phase phase = Phase::Reading;
        RequestParser parser;
        std::string in, out;
        std::size_t inPos = 0, outPos = 0, drained = 0;
        bool canRead = false, canWrite = true, closeAfterWrite = false, served = false;
        bool requestStarted = false;
        const Router::Route* route = nullptr;
        std::vector<std::string> captures;
        std::string allow;
        SteadyTime since;  // when the current phase (idle, request, write, drain) began
    };
    struct Message {
        enum Kind { Adopt, Answer, Run } kind;
        std::uint64_t id;
        int fd;
        std::string peer;
        std::string bytes;
        bool close;
        std::vector<std::function<void()>> answers;  // Run: each gives an answer on this thread
        std::string bucket;                          // Adopt: what the connection counts against
    };
    // An answer on its way back: sends 500 if the handler never answered (it threw, or dropped
    // the callback), so no connection is left waiting.
    struct Reply {
        EventServer* server;
        Loop* loop;
        std::uint64_t id;
        bool keepAlive, http10KeepAlive, head;
        std::string method, path;
        std::chrono::steady_clock::time_point start;
        std::atomic<bool> sent{false};

        void send(HttpResponse res) {
            if (sent.exchange(true)) return;
            const bool keep = keepAlive && !res.close;
            if (server->options_.onServed)
                server->options_.onServed(method, path, res.status, millisSince(start));
            loop->answer(id, serializeResponse(res, keep, keep && http10KeepAlive, head), !keep);
        }
        ~Reply() {
            if (!sent) send(server->errorResponse(500, "internal error"));
        }
    };

    bool watch(int fd, std::uint64_t id, std::uint32_t events) {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = id;
        return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0;
    }
    void post(Message m) {
        bool sleeping = false;
        {
            std::lock_guard lock(mutex_);
            inbox_.push_back(std::move(m));
            posted_.store(true, std::memory_order_release);
            sleeping = asleep_;
            asleep_ = false;  // whoever posts next finds it woken already
        }
        if (sleeping) wake();
    }
    SteadyTime now() const { return server_.options_.now(); }

    void acceptAll();
    void addConnection(int fd, std::string peer, std::string bucket);
    bool attribute(Conn& c);
    void processInbox();
    void onEvent(std::uint64_t id, std::uint32_t events);
    bool pump(Conn& c);
    bool parse(Conn& c);
    void dispatch(Conn& c);
    void refuse(Conn& c, int status, const std::string& reason);
    void setAnswer(Conn& c, std::string bytes, bool close);
    bool flush(Conn& c);
    bool drain(Conn& c);
    void close(Conn& c);
    void checkDeadlines();
    void closeIdleForStop();

    EventServer& server_;
    std::size_t index_;
    std::thread::id thread_;  // set once by run(), before the loop has any connection
    int epoll_ = -1, wake_ = -1, reserveFd_ = -1;
    std::size_t nextLoop_ = 0;  // loop 0: where the next accepted connection goes
    std::uint64_t nextId_ = 2;
    std::mutex mutex_;
    std::vector<Message> inbox_, taken_;  // taken_: what processInbox is working through
    // Under mutex_: the loop found its inbox empty and sleeps (or is about to) in epoll_wait
    // until a socket, its eventfd or the tick wakes it. Cleared by the first post, which wakes it.
    bool asleep_ = false;
    std::vector<std::uint64_t> answered_;  // connections answered on this thread, to pump
    std::atomic<bool> checkNow_{false};
    std::atomic<bool> posted_{false};  // the inbox has something; set under mutex_
    std::size_t handling_ = 0;         // connections whose request awaits its answer
    std::unordered_map<std::uint64_t, std::unique_ptr<Conn>> conns_;
    char scratch_[kReadChunk];
};

void EventServer::Loop::run() {
    thread_ = std::this_thread::get_id();
    AnswerQueue::ofThisThread() = this;
    epoll_event events[kMaxEvents];
    auto lastCheck = std::chrono::steady_clock::now();
    bool stopBegun = false;
    const int tickMs = std::max(1, server_.options_.tickMilliseconds);
    std::chrono::steady_clock::time_point stopDeadline{};
    while (true) {
        if (server_.stopping_) {
            if (!stopBegun) {
                stopBegun = true;
                stopDeadline = std::chrono::steady_clock::now() + kStopGrace;
                if (index_ == 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, server_.listenFd_, nullptr);
            }
            closeIdleForStop();
            if (conns_.empty() || std::chrono::steady_clock::now() > stopDeadline) break;
        }
        int n = -1;
        if (handling_ > 0 && !posted_.load(std::memory_order_acquire)) {
            // Requests of this loop are with the store's threads, whose answers come within
            // microseconds under load: looking for them (and for the sockets) a little while
            // spares their sender the wake-up of a sleeping loop, which on a virtual machine
            // costs several microseconds more than this.
            const auto until = std::chrono::steady_clock::now() + kAwaitAnswers;
            while ((n = ::epoll_wait(epoll_, events, static_cast<int>(kMaxEvents), 0)) == 0 &&
                   !posted_.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();  // the core to whoever has work: a database, say
            if (n == 0 && !posted_.load(std::memory_order_acquire)) n = -1;  // sleep after all
        }
        if (n < 0) {
            int timeout = 0;  // something was posted meanwhile: look at the sockets, then at it
            {
                std::lock_guard lock(mutex_);
                if (inbox_.empty()) {
                    asleep_ = true;
                    timeout = tickMs;
                }
            }
            n = ::epoll_wait(epoll_, events, static_cast<int>(kMaxEvents), timeout);
            {
                std::lock_guard lock(mutex_);
                asleep_ = false;
            }
        }
        if (n < 0 && errno != EINTR) {
            spdlog::error("http: epoll_wait failed: {}", std::strerror(errno));
            break;
        }
        for (int i = 0; i < n; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                acceptAll();
            } else if (id == kWakeId) {
                std::uint64_t count = 0;
                [[maybe_unused]] auto r = ::read(wake_, &count, sizeof count);
            } else {
                onEvent(id, events[i].events);
            }
        }
        processInbox();
        const auto real = std::chrono::steady_clock::now();
        const bool asked = checkNow_.exchange(false);
        if (asked || real - lastCheck >= std::chrono::milliseconds(tickMs)) {
            lastCheck = real;
            checkDeadlines();
        }
        if (asked) {
            std::lock_guard lock(server_.checkMutex_);
            ++server_.checksDone_;
            server_.checked_.notify_all();
        }
    }
    processInbox();
    for (auto& [id, c] : conns_) {
        ::close(c->fd);
        --server_.connections_;
        if (!c->countedAs.empty()) server_.releaseConnection(c->countedAs);
    }
    conns_.clear();
    if (index_ == 0) server_.reportRefusals(true);
    AnswerQueue::ofThisThread() = nullptr;
}

void EventServer::Loop::acceptAll() {
    while (true) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = ::accept4(server_.listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && reserveFd_ >= 0) {
                // Out of descriptors: take the waiting connection with the spare one and close
                // it, so the listening socket does not stay ready and spin the loop.
                ::close(reserveFd_);
                const int extra = ::accept(server_.listenFd_, nullptr, nullptr);
                if (extra >= 0) ::close(extra);
                reserveFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                spdlog::warn("http: out of file descriptors; a connection was closed unanswered");
                continue;
            }
            return;  // EAGAIN: all taken
        }
        auto refuseNow = [&](const char* why) {
            const std::string busy =
                serializeResponse(server_.errorResponse(503, why), false, false, false);
            [[maybe_unused]] auto sent = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
            ::close(fd);
        };
        if (server_.connections_ >= server_.options_.maxConnections || server_.stopping_) {
            refuseNow("too many connections");
            if (!server_.stopping_) server_.noteRefusal(false);
            continue;
        }
        std::string peer = peerName(addr);
        std::string bucket;
        if (!server_.trusted_.contains(peer)) {
            bucket = addressBucket(peer);
            if (!server_.takeConnection(bucket)) {
                refuseNow("too many connections from this address");
                server_.noteRefusal(true);
                continue;
            }
        }
        ++server_.connections_;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Loop& target = *server_.loops_[nextLoop_];
        nextLoop_ = (nextLoop_ + 1) % server_.loops_.size();
        if (&target == this) {
            addConnection(fd, std::move(peer), std::move(bucket));
        } else {
            target.adopt(fd, std::move(peer), std::move(bucket));
        }
    }
}

void EventServer::Loop::addConnection(int fd, std::string peer, std::string bucket) {
    if (server_.stopping_) {
        ::close(fd);
        --server_.connections_;
        if (!bucket.empty()) server_.releaseConnection(bucket);
        return;
    }
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    c->id = nextId_++;
    c->fromProxy = bucket.empty();
    c->countedAs = std::move(bucket);
    c->peer = std::move(peer);
    c->parser = RequestParser(server_.options_.limits);
    c->since = now();
    if (!watch(fd, c->id, EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET)) {
        spdlog::error("http: cannot watch a connection: {}", std::strerror(errno));
        ::close(fd);
        --server_.connections_;
        if (!c->countedAs.empty()) server_.releaseConnection(c->countedAs);
        return;
    }
    conns_.emplace(c->id, std::move(c));
}

void EventServer::Loop::processInbox() {
    do {
        std::vector<std::uint64_t> ids;
        ids.swap(answered_);
        for (auto id : ids)
            if (auto it = conns_.find(id); it != conns_.end()) pump(*it->second);
        {
            std::lock_guard lock(mutex_);
            taken_.swap(inbox_);  // both keep their capacity: no allocation per round
            posted_.store(false, std::memory_order_relaxed);
        }
        for (auto& m : taken_) {
            if (m.kind == Message::Adopt) {
                addConnection(m.fd, std::move(m.peer), std::move(m.bucket));
                continue;
            }
            if (m.kind == Message::Run) {
                for (auto& a : m.answers) a();  // each answers on this thread: pumped below
                continue;
            }
            auto it = conns_.find(m.id);
            if (it == conns_.end()) continue;  // the client went away meanwhile
            Conn& c = *it->second;
            setAnswer(c, std::move(m.bytes), m.close);
            pump(c);
        }
        taken_.clear();
    } while (!answered_.empty());  // pumping may have answered more on this thread
}

void EventServer::Loop::onEvent(std::uint64_t id, std::uint32_t events) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Conn& c = *it->second;
    if (events & EPOLLERR) return close(c);
    if (events & EPOLLOUT) c.canWrite = true;
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) c.canRead = true;
    pump(c);
}

// Moves the connection on as far as it can go now; false once it is closed.
bool EventServer::Loop::pump(Conn& c) {
    while (true) {
        switch (c.phase) {
            case Phase::Handling:
                return true;  // an answer will come through answer()
            case Phase::Draining:
                return drain(c);
            case Phase::Writing:
                if (!flush(c)) return false;
                if (c.outPos < c.out.size()) return true;  // EPOLLOUT resumes
                c.out.clear();
                c.outPos = 0;
                if (c.out.capacity() > kKeepBuffer) std::string().swap(c.out);
                if (c.closeAfterWrite) {
                    // Lingering close: no more answers, but read what the client still sends
                    // until it closes, so that unread bytes do not reset the answer away.
                    ::shutdown(c.fd, SHUT_WR);
                    c.phase = Phase::Draining;
                    c.since = now();
                    c.in.clear();
                    c.inPos = 0;
                    continue;
                }
                // Idle from when the answer was queued: read after the send, the clock could
                // already show a time the client has moved on from.
                c.phase = Phase::Reading;
                if (c.in.empty() && c.in.capacity() > kKeepBuffer) std::string().swap(c.in);
                continue;
            case Phase::Reading: {
                if (c.outPos < c.out.size() && !flush(c)) return false;  // a "100 Continue"
                if (c.inPos < c.in.size()) {
                    if (!parse(c)) return false;
                    if (c.phase != Phase::Reading) continue;
                }
                if (!c.canRead) return true;
                const ssize_t n = ::recv(c.fd, scratch_, sizeof scratch_, 0);
                if (n > 0) {
                    c.in.append(scratch_, static_cast<std::size_t>(n));
                    if (!parse(c)) return false;
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    c.canRead = false;
                    return true;
                }
                close(c);  // the client closed, or the connection failed
                return false;
            }
        }
    }
}

// Parses what has arrived; the connection leaves Reading once a request is whole (or refused).
bool EventServer::Loop::parse(Conn& c) {
    while (c.phase == Phase::Reading) {
        std::size_t used = 0;
        const auto event = c.parser.feed(std::string_view(c.in).substr(c.inPos), &used);
        c.inPos += used;
        if (c.inPos == c.in.size()) {
            c.in.clear();
            c.inPos = 0;
        } else if (c.inPos > kKeepBuffer) {
            c.in.erase(0, c.inPos);
            c.inPos = 0;
        }
        if (!c.requestStarted && c.parser.inProgress()) {
            c.requestStarted = true;
            c.since = now();
        }
        switch (event) {
            case RequestParser::Event::NeedMore:
                return true;
            case RequestParser::Event::Head: {
                if (!attribute(c)) break;
                const HttpRequest& req = c.parser.request();
                auto m = server_.router_.match(req.method, req.path);
                c.route = m.route;
                c.captures = std::move(m.captures);
                c.allow = std::move(m.allow);
                if (c.parser.setBodyLimit(c.route ? c.route->bodyLimit : kDefaultBodyLimit) &&
                    c.parser.expectsContinue()) {
                    c.out += kContinue;
                    if (!flush(c)) return false;
                }
                break;
            }
            case RequestParser::Event::Complete:
                dispatch(c);
                break;
            case RequestParser::Event::Error:
                refuse(c, c.parser.errorStatus(), c.parser.errorReason());
                break;
        }
    }
    return true;
}

// Names the request's client. A trusted proxy's connection counts against the client of its
// latest request (a balancer gives each client connection one of its own, mostly): false, with
// the request refused, when that client is at its limit.
bool EventServer::Loop::attribute(Conn& c) {
    HttpRequest& req = c.parser.request();
    req.remoteAddress = c.peer;
    if (!c.fromProxy) {
        req.clientAddress = c.peer;
        return true;
    }
    req.viaTrustedProxy = true;
    req.clientAddress = server_.trusted_.clientOf(c.peer, req);
    std::string bucket;
    if (!server_.trusted_.contains(req.clientAddress)) bucket = addressBucket(req.clientAddress);
    if (bucket == c.countedAs) return true;
    if (!c.countedAs.empty()) server_.releaseConnection(c.countedAs);
    c.countedAs.clear();
    if (!bucket.empty() && !server_.takeConnection(bucket)) {
        server_.noteRefusal(true);
        refuse(c, 503, "too many connections from this address");
        return false;
    }
    c.countedAs = std::move(bucket);
    return true;
}

void EventServer::Loop::dispatch(Conn& c) {
    HttpRequest req = std::move(c.parser.request());
    c.parser.reset();
    c.requestStarted = false;
    c.served = true;
    c.phase = Phase::Handling;
    ++handling_;
    req.matches = std::move(c.captures);
    req.localPort = server_.port_;
    auto reply = std::make_shared<Reply>();
    reply->server = &server_;
    reply->loop = this;
    reply->id = c.id;
    reply->keepAlive = req.keepAlive && !server_.stopping_;
    reply->http10KeepAlive = req.minorVersion == 0;
    reply->head = req.method == "HEAD";
    reply->method = req.method;
    reply->path = req.path;
    reply->start = std::chrono::steady_clock::now();
    if (!c.route) {
        HttpResponse res = c.allow.empty() ? server_.errorResponse(404, "not found")
                                           : server_.errorResponse(405, "method not allowed");
        if (!c.allow.empty()) res.headers.emplace_back("Allow", c.allow);
        reply->send(std::move(res));
        return;
    }
    try {
        c.route->handler(req, [reply](HttpResponse res) { reply->send(std::move(res)); });
    } catch (const std::exception& e) {
        spdlog::error("http: {} {} failed: {}", req.method, req.path, e.what());
    }
    // A handler that neither answered nor kept the callback has answered 500 by now.
}

void EventServer::Loop::refuse(Conn& c, int status, const std::string& reason) {
    const HttpRequest& req = c.parser.request();
    spdlog::info("http: refused a request from {}: {} {}", c.peer, status, reason);
    if (server_.options_.onServed && !req.method.empty())
        server_.options_.onServed(req.method, req.path, status, 0.0);
    setAnswer(c, serializeResponse(server_.errorResponse(status, reason), false, false, false),
              true);
}

void EventServer::Loop::setAnswer(Conn& c, std::string bytes, bool close) {
    if (c.phase == Phase::Handling) --handling_;
    if (c.out.empty()) {
        c.out = std::move(bytes);
        c.outPos = 0;
    } else {
        c.out += bytes;  // after a "100 Continue" still on its way
    }
    c.closeAfterWrite = close;
    c.phase = Phase::Writing;
    c.since = now();
}

// Writes what it can of c.out; false once the connection is closed.
bool EventServer::Loop::flush(Conn& c) {
    while (c.outPos < c.out.size()) {
        if (!c.canWrite) return true;
        const ssize_t n =
            ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c.canWrite = false;
            return true;
        }
        close(c);
        return false;
    }
    if (c.phase != Phase::Writing) {  // a "100 Continue", written while reading
        c.out.clear();
        c.outPos = 0;
    }
    return true;
}

bool EventServer::Loop::drain(Conn& c) {
    while (c.canRead) {
        const ssize_t n = ::recv(c.fd, scratch_, sizeof scratch_, 0);
        if (n > 0) {
            c.drained += static_cast<std::size_t>(n);
            if (c.drained > kMaxDrain) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c.canRead = false;
            return true;
        }
        break;
    }
    close(c);
    return false;
}

void EventServer::Loop::close(Conn& c) {
    if (c.phase == Phase::Handling) --handling_;
    ::close(c.fd);  // also takes it out of the epoll set
    --server_.connections_;
    if (!c.countedAs.empty()) server_.releaseConnection(c.countedAs);
    conns_.erase(c.id);
}

void EventServer::Loop::checkDeadlines() {
    if (index_ == 0) server_.reportRefusals(false);
    const SteadyTime t = now();
    const auto& o = server_.options_;
    const auto readTimeout = std::chrono::seconds(o.readTimeoutSeconds);
    std::vector<std::uint64_t> late, idle;
    for (const auto& [id, c] : conns_) {
        switch (c->phase) {
            case Phase::Reading:
                if (c->requestStarted) {
                    if (t - c->since > readTimeout) late.push_back(id);
                } else if (t - c->since >
                           (c->served ? std::chrono::seconds(o.keepAliveSeconds) : readTimeout)) {
                    idle.push_back(id);
                }
                break;
            case Phase::Writing:
                if (t - c->since > readTimeout) idle.push_back(id);
                break;
            case Phase::Draining:
                if (t - c->since > kDrainTime) idle.push_back(id);
                break;
            case Phase::Handling:
                break;
        }
    }
    for (auto id : idle) {
        auto it = conns_.find(id);
        if (it != conns_.end()) close(*it->second);
    }
    for (auto id : late) {
        auto it = conns_.find(id);
        if (it == conns_.end()) continue;
        refuse(*it->second, 408, "the request did not arrive in time");
        pump(*it->second);
    }
}

void EventServer::Loop::closeIdleForStop() {
    std::vector<std::uint64_t> idle;
    for (const auto& [id, c] : conns_)
        if (c->phase == Phase::Reading || c->phase == Phase::Draining) idle.push_back(id);
    for (auto id : idle) close(*conns_.at(id));
}

EventServer::EventServer(EventServerOptions options, Router router)
    : options_(std::move(options)), router_(std::move(router)), trusted_(options_.trustedProxies) {
    if (options_.threads == 0) options_.threads = 1;
    if (options_.maxConnectionsPerAddress == 0) options_.maxConnectionsPerAddress = 1;
    if (!options_.now) options_.now = [] { return std::chrono::steady_clock::now(); };
}

EventServer::~EventServer() {
    stop();
    loops_.clear();
    if (listenFd_ >= 0) ::close(listenFd_);
}

HttpResponse EventServer::errorResponse(int status, const std::string& message) const {
    if (options_.errorResponse) {
        HttpResponse res = options_.errorResponse(status, message);
        res.status = status;
        return res;
    }
    HttpResponse res;
    res.status = status;
    res.contentType = "text/plain; charset=utf-8";
    res.body = message + "\n";
    return res;
}

bool EventServer::takeConnection(const std::string& bucket) {
    std::lock_guard lock(perAddressMutex_);
    std::size_t& n = perAddress_[bucket];
    if (n >= options_.maxConnectionsPerAddress) return false;
    ++n;
    return true;
}

void EventServer::releaseConnection(const std::string& bucket) {
    std::lock_guard lock(perAddressMutex_);
    auto it = perAddress_.find(bucket);
    if (it == perAddress_.end()) return;
    if (--it->second == 0) perAddress_.erase(it);
}

void EventServer::noteRefusal(bool perAddress) {
    {
        std::lock_guard lock(refusalMutex_);
        ++(perAddress ? refusedPerAddress_ : refusedAtLimit_);
    }
    reportRefusals(false);
}

void EventServer::reportRefusals(bool force) {
    std::size_t atLimit = 0, perAddress = 0;
    {
        std::lock_guard lock(refusalMutex_);
        if (refusedAtLimit_ + refusedPerAddress_ == 0) return;
        const SteadyTime t = options_.now();
        if (!force && lastRefusalReport_ && t - *lastRefusalReport_ < std::chrono::seconds(10))
            return;
        lastRefusalReport_ = t;
        atLimit = std::exchange(refusedAtLimit_, 0);
        perAddress = std::exchange(refusedPerAddress_, 0);
    }
    spdlog::warn(
        "http: {} connection(s) refused: {} at the limit of {} open connections, {} at the "
        "limit of {} per client address",
        atLimit + perAddress, atLimit, options_.maxConnections, perAddress,
        options_.maxConnectionsPerAddress);
}

int EventServer::bind(std::string* error, bool* addressInUse) {
    if (addressInUse) *addressInUse = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.port);
    const std::string where = options_.address + ":" + port;
    if (const int rc = ::getaddrinfo(options_.address.c_str(), port.c_str(), &hints, &found);
        rc != 0) {
        if (error) *error = "cannot listen on " + where + ": " + ::gai_strerror(rc);
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = "cannot listen on " + where + ": " + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    // SO_REUSEADDR only lets a restarted server bind past old connections in TIME_WAIT; on Linux
    // it never lets two servers listen on one port. SO_REUSEPORT would, so it is asked for.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (options_.reusePort) ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, options_.backlog) != 0) {
        const int err = errno;
        ::close(fd);
        if (addressInUse) *addressInUse = err == EADDRINUSE;
        if (error) {
            *error = err == EADDRINUSE
                         ? "port " + port + " on " + options_.address +
                               " is already in use (another server is listening there)"
                         : "cannot listen on " + where + ": " + std::strerror(err);
        }
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
    listenFd_ = fd;
    for (std::size_t i = 0; i < options_.threads; ++i) {
        loops_.push_back(std::make_unique<Loop>(*this, i));
        if (!loops_.back()->init(error)) {
            loops_.clear();
            ::close(listenFd_);
            listenFd_ = -1;
            return -1;
        }
    }
    return port_;
}

bool EventServer::run() {
    if (listenFd_ < 0 || loops_.empty()) return false;
    running_ = true;
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < loops_.size(); ++i)
        threads.emplace_back([this, i] { loops_[i]->run(); });
    loops_[0]->run();
    for (auto& t : threads) t.join();
    running_ = false;
    return true;
}

void EventServer::stop() {
    stopping_ = true;
    for (auto& l : loops_) l->wake();
}

void EventServer::checkDeadlines() {
    std::unique_lock lock(checkMutex_);
    if (!running_ || stopping_) return;
    checksDone_ = 0;
    for (auto& l : loops_) l->checkSoon();
    checked_.wait_for(lock, std::chrono::seconds(30),
                      [this] { return checksDone_ >= loops_.size() || !running_ || stopping_; });
}

}  // namespace mirel::server
