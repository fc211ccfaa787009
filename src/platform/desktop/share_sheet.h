// The desktop share sheet: an in-app sheet showing what would be shared. "send" copies the
// subject and text to the clipboard and reports the content as shared; "cancel" reports it as not
// shared. The outcome callback runs once, after the sheet has closed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

namespace platform {

enum class ShareResult { Shared, NotShared, Unknown };
const char* shareResultName(ShareResult r);

struct ShareRecord {
    std::string subject, text, file;
    std::string outcome;  // empty while open
};

class ShareSheet : public Component {
public:
    static ShareSheet* Inst;  // the service; sheets are objects it creates in the overlay layer

    using Callback = std::function<void(ShareResult, const std::string& target)>;
    void share(const std::string& file, const std::string& subject, const std::string& text, Callback onDone);

    const std::vector<ShareRecord>& history() const { return history_; }
    Json stateJson() const;
    std::string_view typeName() const override { return "ShareSheet"; }

private:
    void finish(size_t index, Object* sheet, ShareResult r, Callback cb);
    std::vector<ShareRecord> history_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<ShareSheet> inst_{this};
};

}  // namespace platform
