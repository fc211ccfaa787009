// HTTP client: the main thread queues requests and cancellations under a mutex and wakes the
// worker with curl_multi_wakeup; the worker owns the multi handle and every easy handle, and
// queues finished responses for poll(). Callbacks stay on the main thread, so a cancel there
// is final even when the response has already arrived.
#include "platform/core/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/log.h"

namespace platform {
namespace {

// Upper bound on one sleep of the worker loop. Socket activity, libcurl's own timers or
// curl_multi_wakeup end the sleep earlier, so this is not the delay before a new request starts.
constexpr int kWorkerIdleWaitMs = 1000;
constexpr long kMaxRedirects = 5;
constexpr double kMaxTimeoutSeconds = 3600;

// A time-out in whole milliseconds; out-of-range and non-finite settings are brought within
// 1 ms .. 1 hour instead of overflowing the conversion.
long timeoutMs(double seconds) {
    // The test is negated on purpose: every comparison with NaN is false, so NaN takes this branch
    // together with zero and negative values.
    if (!(seconds >= 0.001)) seconds = 0.001;  // NaN too
    // The cap comes before the multiplication, so infinity gives 3600000 and 2.5 gives 2500; both
    // fit even a 32-bit long.
    return static_cast<long>(std::min(seconds, kMaxTimeoutSeconds) * 1000);
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

void globalInit() {
    // libcurl's global set-up must come before its other calls and must not run twice at once, so
    // each Worker passes through here before it creates its multi handle. A failure is only
    // logged; the constructor's check of the multi handle decides whether requests can run.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            logError("http: libcurl failed to initialise");
        }
    });
}

// The address without its query and fragment, then masked: what the log may show.
std::string loggableUrl(const std::string& url) {
    // With neither mark present find_first_of gives npos and substr keeps the whole text;
    // "/list?page=2#top" becomes "/list". Masking still follows, because a secret may sit in the
    // path.
    return maskSecrets(url.substr(0, url.find_first_of("?#")));
}

// Everything one running request needs until its easy handle is gone. libcurl holds raw pointers
// to this object, its error buffer and its header list, so it lives behind a unique_ptr and must
// not be moved or copied once makeTransfer has filled it.
struct Transfer {
    RequestId id = 0;
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<curl_slist, SlistFree> headers;
    std::string loggedUrl;
    std::string body;
    std::size_t cap = 0;
    // Set by writeBody so that finish can tell an oversized body from other write errors, which
    // carry the same curl code.
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl calls this on the worker thread, inside curl_multi_perform, for each piece of the body.
// The check comes before the append, so the body never grows past the cap; a reply of exactly cap
// bytes is accepted. With a cap of 100 and 90 bytes held, a piece of 10 fits and a piece of 11
// aborts.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

// Builds a transfer ready for curl_multi_add_handle, or returns null when libcurl gives no easy
// handle. The request may be destroyed afterwards: libcurl copies the string options, and the body
// is copied through CURLOPT_COPYPOSTFIELDS.
std::unique_ptr<Transfer> makeTransfer(RequestId id, const HttpRequest& r) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->cap = r.maxResponseBytes > 0 ? r.maxResponseBytes : kDefaultMaxResponseBytes;
    t->loggedUrl = loggableUrl(r.url);
    t->easy.reset(curl_easy_init());
    CURL* e = t->easy.get();
    if (!e) return nullptr;

    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs(r.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs(r.totalTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // The way back from a bare easy handle to its Transfer: run() reads this pointer when libcurl
    // reports the handle as done.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Mirel/" MIREL_VERSION);
    // An announced length over the cap ends the transfer before a byte of the body is read;
    // writeBody cuts a reply without one once it passes the cap.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    if (!r.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, r.caFile.c_str());
    if (r.followRedirects) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }

    if (r.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // COPYPOSTFIELDS below already makes the request a POST; CUSTOMREQUEST only replaces the
        // verb on the wire, so a PUT sends its body by the same route.
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes. In the other
        // order libcurl would measure the body with strlen and cut binary data at its first zero
        // byte.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
    }

    curl_slist* list = nullptr;
    // Without this, a large POST waits for a 100-continue that many servers never send.
    list = curl_slist_append(list, "Expect:");
    for (const auto& [name, value] : r.headers) {
        // On failure curl_slist_append returns null and leaves the old list alive, so the result
        // goes to a separate variable; assigning it straight to list would lose the entries
        // gathered so far.
        curl_slist* grown = curl_slist_append(list, (name + ": " + value).c_str());
        if (!grown) break;
        list = grown;
    }
    // libcurl does not copy the header list, so the Transfer owns it and keeps it until the handle
    // has left the multi handle.
    t->headers.reset(list);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    return t;
}

// Turns a completed transfer into the response for poll(). It reads the status and time from the
// easy handle and moves the body out, so it must run once, before remove() destroys the transfer.
HttpResponse finish(Transfer& t, CURLcode code) {
    HttpResponse response;
    response.transportOk = code == CURLE_OK;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t micros = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_TOTAL_TIME_T, &micros);
    response.seconds = static_cast<double>(micros) / 1e6;
    // Both ways of hitting the cap end in one message: an announced length gives
    // CURLE_FILESIZE_EXCEEDED, while a stop in writeBody gives a write error with tooLarge set.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = "response too large (over " + std::to_string(t.cap) + " bytes)";
    } else if (code != CURLE_OK) {
        // curl's message may quote the address (a refused redirect, a malformed query): the
        // callers show and record this text, so it is masked at the source.
        response.error = maskSecrets(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code));
    }
    // A body cut short is not handed over: on failure response.body stays empty, though status may
    // already hold the code the server sent.
    if (response.transportOk) {
        response.body = std::move(t.body);
        logDebug("http: {} -> {} ({} bytes)", t.loggedUrl, response.status, response.body.size());
    } else {
        logWarn("http: {} failed: {}", t.loggedUrl, response.error);
    }
    return response;
}

}  // namespace

// The state shared by the two threads. Requests and cancellations go in through toStart and
// toCancel, and responses come out through finished; the mutex is held only to swap or append,
// never during network work or a callback.
struct HttpClient::Worker {
    std::unique_ptr<CURLM, MultiCleanup> multi;
    std::mutex mutex;  // guards the three queues and stop
    std::vector<std::pair<RequestId, HttpRequest>> toStart;
    std::vector<RequestId> toCancel;
    std::deque<std::pair<RequestId, HttpResponse>> finished;
    bool stop = false;
    std::thread thread;

    // Worker thread only.
    std::map<RequestId, std::unique_ptr<Transfer>> running;

    Worker() {
        globalInit();
        multi.reset(curl_multi_init());
        if (!multi) {
            logError("http: cannot create the transfer engine; requests will fail");
            return;
        }
        // Started in the constructor's body, when every member, including running below, has been
        // built. Without a multi handle no thread exists, and send() answers by itself.
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            // The flag is set before the wake-up; in the other order the worker could wake, find
            // stop still false and sleep again.
            stop = true;
        }
        if (multi) curl_multi_wakeup(multi.get());
        if (thread.joinable()) thread.join();
    }

    // Called after the queue's lock is released. A wake-up that arrives while the worker is busy
    // is remembered by libcurl and makes the next curl_multi_poll return at once, so none is lost
    // between the swap and the sleep.
    void wake() {
        if (multi) curl_multi_wakeup(multi.get());
    }

    void complete(RequestId id, HttpResponse response) {
        std::lock_guard lock(mutex);
        finished.emplace_back(id, std::move(response));
    }

    // The handle must leave the multi handle before the erase runs curl_easy_cleanup on it. An id
    // that is not running, because it has finished or has not started yet, is ignored.
    void remove(RequestId id) {
        auto it = running.find(id);
        if (it == running.end()) return;
        curl_multi_remove_handle(multi.get(), it->second->easy.get());
        running.erase(it);
    }

    // Each turn takes the queued work, applies cancellations, starts requests, lets libcurl move
    // data, collects finished transfers and then sleeps until there is more to do.
    void run() {
        for (;;) {
            std::vector<std::pair<RequestId, HttpRequest>> starts;
            std::vector<RequestId> cancels;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                starts.swap(toStart);
                cancels.swap(toCancel);
            }
            for (RequestId id : cancels) remove(id);
            for (auto& [id, request] : starts) {
                // A request queued and cancelled before the worker woke is in both lists. It was
                // not running yet, so remove() above did nothing, and without this test it would
                // still be sent.
                if (std::find(cancels.begin(), cancels.end(), id) != cancels.end()) continue;
                std::unique_ptr<Transfer> t = makeTransfer(id, request);
                if (!t || curl_multi_add_handle(multi.get(), t->easy.get()) != CURLM_OK) {
                    HttpResponse failed;
                    failed.error = "cannot start the request";
                    logWarn("http: {} failed: {}", loggableUrl(request.url), failed.error);
                    complete(id, std::move(failed));
                    continue;
                }
                running.emplace(id, std::move(t));
            }

            int active = 0;
            curl_multi_perform(multi.get(), &active);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                CURLcode code = msg->data.result;
                // The id and the result code are copied out first, because remove() destroys the
                // Transfer and invalidates the message libcurl returned.
                RequestId id = t->id;
                complete(id, finish(*t, code));
                remove(id);
            }
            curl_multi_poll(multi.get(), nullptr, 0, kWorkerIdleWaitMs, nullptr);
        }
        // On stop, unfinished transfers are detached and dropped without a response; the multi
        // handle outlives them because it is released later, with the Worker.
        for (auto& [id, t] : running) curl_multi_remove_handle(multi.get(), t->easy.get());
        running.clear();
    }
};

HttpClient* HttpClient::Inst = nullptr;

HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {}

// Defined here, where Worker is complete, since unique_ptr needs the full type to delete it.
HttpClient::~HttpClient() = default;

RequestId HttpClient::send(HttpRequest request, Callback onDone) {
    RequestId id = nextId_++;
    callbacks_.emplace_back(id, std::move(onDone));
    logDebug("http: {} {}", request.method, loggableUrl(request.url));
    // The record takes its copies before the request is moved into the queue below.
    history_.push_back({id, request.method, maskSecrets(request.url), maskSecrets(request.body.substr(0, 2048))});
    while (history_.size() > kHistory) history_.pop_front();
    if (!worker_->multi) {
        HttpResponse failed;
        failed.error = "transfer engine unavailable";
        // Even this failure goes through the finished queue, so the callback runs from a later
        // poll() and never inside send().
        worker_->complete(id, std::move(failed));
        return id;
    }
    {
        std::lock_guard lock(worker_->mutex);
        worker_->toStart.emplace_back(id, std::move(request));
    }
    worker_->wake();
    return id;
}

void HttpClient::cancel(RequestId id) {
    auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == callbacks_.end()) return;
    // Dropping the callback is what makes the cancel final; the message to the worker only saves
    // the network work. A response already queued finds no callback in poll() and is discarded.
    callbacks_.erase(it);
    settle(id, nullptr);
    {
        std::lock_guard lock(worker_->mutex);
        worker_->toCancel.push_back(id);
    }
    worker_->wake();
}

void HttpClient::poll() {
    std::deque<std::pair<RequestId, HttpResponse>> done;
    {
        std::lock_guard lock(worker_->mutex);
        // The queue is taken whole and the lock released before any callback runs: a callback may
        // call send() or cancel(), which lock the same mutex. Responses that finish meanwhile wait
        // for the next poll().
        done.swap(worker_->finished);
    }
    for (auto& [id, response] : done) {
        auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                               [id = id](const auto& entry) { return entry.first == id; });
        if (it == callbacks_.end()) continue;  // cancelled meanwhile
        // The callback is moved out and its entry erased before the call, because a send() inside
        // it may grow callbacks_ and invalidate the iterator. The request thus no longer counts as
        // in flight while its callback runs.
        Callback callback = std::move(it->second);
        callbacks_.erase(it);
        settle(id, &response);
        if (callback) callback(response);
    }
}

// Writes the ending into the request's history record; a record already pushed out by newer
// requests is simply not found. A completed exchange with status 200 becomes "ok", one with 404
// becomes "status".
void HttpClient::settle(RequestId id, const HttpResponse* r) {
    for (auto& rec : history_) {
        if (rec.id != id) continue;
        if (!r) {
            rec.outcome = "cancelled";
        } else {
            rec.status = r->status;
            rec.outcome = !r->transportOk ? "failed: " + maskSecrets(r->error) : r->success() ? "ok" : "status";
        }
        return;
    }
}

std::size_t HttpClient::inFlight() const {
    // A finished response still waiting for poll() counts too, as does a request sent with an
    // empty callback.
    return callbacks_.size();
}

}  // namespace platform
