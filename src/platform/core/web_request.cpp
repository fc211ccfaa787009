// The web request awaiter: the completion callback resumes the waiting frame if its sequence
// still exists. A guard owned by the sequence's state cancels the request when it goes away.
#include "platform/core/web_request.h"

namespace platform {

namespace {
// Lives as long as the awaiting sequence's state keeps it (captured nowhere else strongly).
struct CancelGuard {
    HttpClient* client;
    RequestId id = 0;
    bool done = false;
    ~CancelGuard() {
        if (!done && id) client->cancel(id);
    }
};
}  // namespace

void WebRequest::await_suspend(Sequence::Handle h) {
    SequenceState* root = h.promise().root;
    if (!root) return;
    std::weak_ptr<SequenceState> weak = root->weak_from_this();
    std::coroutine_handle<> frame = h;
    root->waiting = frame;
    auto guard = std::make_shared<CancelGuard>();
    guard->client = &client_;
    std::weak_ptr<CancelGuard> weakGuard = guard;
    auto result = result_;
    guard->id = client_.send(std::move(request_), [weak, frame, result, weakGuard](const HttpResponse& r) {
        if (auto g = weakGuard.lock()) g->done = true;
        *result = r;
        if (auto s = weak.lock()) s->resume(frame);
    });
    root->keepAlive = guard;
}

}  // namespace platform
