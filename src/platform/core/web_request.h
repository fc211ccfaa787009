// Awaiting a web request inside a timed sequence:
//   HttpResponse r = co_await WebRequest(client, std::move(request));
// The sequence resumes on the main thread in the frame that delivers the completion. A sequence
// stopped or destroyed meanwhile cancels its request and is never resumed.
#pragma once

#include <memory>

#include "platform/core/http_client.h"
#include "platform/core/sequence.h"

namespace platform {

class WebRequest {
public:
    WebRequest(HttpClient& client, HttpRequest request) : client_(client), request_(std::move(request)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    HttpResponse await_resume() { return std::move(*result_); }

private:
    HttpClient& client_;
    HttpRequest request_;
    std::shared_ptr<HttpResponse> result_ = std::make_shared<HttpResponse>();
};

}  // namespace platform
