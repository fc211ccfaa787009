// A multicast event: handlers subscribe and get a token to unsubscribe with; raising it calls
// every handler subscribed at that moment, in subscription order, synchronously.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    int subscribe(Handler h) {
        handlers_.push_back({++last_, std::move(h)});
        return last_;
    }
    void unsubscribe(int token) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == token) {
                handlers_.erase(it);
                return;
            }
    }
    void invoke(Args... args) {
        // Tokens grow with each subscription and the list keeps subscription order, so the
        // handlers subscribed now are those with a token up to the last one, and the next to call
        // is the first with a token above the one just called. A handler may unsubscribe itself or
        // others (they are skipped if not yet called) and subscribe more (called next time); the
        // place in the list is found again after each call, which costs nothing when the list did
        // not change, so that an event with many handlers (every card of a hand) stays linear.
        const int lastToken = last_;
        int called = 0;
        size_t i = 0;
        for (;;) {
            while (i > 0 && handlers_[i - 1].first > called) --i;
            while (i < handlers_.size() && handlers_[i].first <= called) ++i;
            if (i == handlers_.size() || handlers_[i].first > lastToken) return;
            called = handlers_[i].first;
            handlers_[i].second(args...);
        }
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_ = 0;
};

}  // namespace platform
