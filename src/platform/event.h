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
        // A handler may unsubscribe itself or others; work on a snapshot of the tokens, kept in
        // storage the event reuses unless a handler raises it again from inside.
        std::vector<int> own;
        std::vector<int>& tokens = invoking_ ? own : snapshot_;
        const bool outer = !invoking_;
        invoking_ = true;
        tokens.clear();
        for (auto& h : handlers_) tokens.push_back(h.first);
        for (int t : tokens)
            for (auto& h : handlers_)
                if (h.first == t) {
                    h.second(args...);
                    break;
                }
        if (outer) invoking_ = false;
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_ = 0;
    std::vector<int> snapshot_;
    bool invoking_ = false;
};

}  // namespace platform
