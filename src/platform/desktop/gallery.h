// The desktop stand-in for the phone's photo sources. The gallery is the desktop's file chooser
// when one is installed (zenity or kdialog on PATH, started without a shell), otherwise an
// in-app prompt in the overlay layer where the path is typed ("ok" / "cancel"). There is no
// camera: taking a picture reports a cancel. Every answer arrives on the main thread, once.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/inst_guard.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

namespace platform {

struct GalleryRecord {
    std::string source;  // "gallery" or "camera"
    std::string title, mimeType;
    std::string via;   // "zenity", "kdialog", "prompt" or "none"
    std::string path;  // what was picked; empty when cancelled
    bool done = false;
};

class Gallery : public Component {
public:
    static Gallery* Inst;
    ~Gallery() override;

    // The picked file's path, or empty when the user cancelled.
    using Callback = std::function<void(const std::string& path)>;

    // Off in headless runs: a chooser window would wait for a person nobody can see.
    bool useDesktopChooser = true;

    // One image from the user's files. A request made while another is open is cancelled at once.
    void pickImage(const std::string& title, const std::string& mimeType, Callback onDone);
    // A photo from the camera, at most maxSide pixels on its largest side. No camera here: the
    // answer is a cancel, on the next frame.
    void takePicture(int maxSide, Callback onDone);
    // What the platform answers when asked for access to the user's pictures.
    std::string permissionState() const { return "Granted"; }
    bool busy() const { return pending_.has_value(); }

    // The first executable of that name in the directories of PATH; empty when none.
    static std::string findOnPath(const std::string& program);
    // The argument vector a chooser program gets (argv[0] is the program's name).
    static std::vector<std::string> chooserArgs(const std::string& program,
                                                const std::string& title,
                                                const std::string& mimeType);

    const std::vector<GalleryRecord>& history() const { return history_; }
    Json stateJson() const;
    void onDestroy() override;
    std::string_view typeName() const override { return "Gallery"; }

private:
    struct Pending {
        size_t index = 0;
        Callback cb;
        pid_t pid = -1;  // the chooser process, when one runs
        int fd = -1;     // its standard output
        std::string output;
    };
    bool startChooser(const std::string& program, const std::string& title,
                      const std::string& mimeType);
    Sequence watchChooser();
    bool pollChooser();  // true once the chooser has ended and its answer was delivered
    void openPrompt(const std::string& title);
    void finish(const std::string& path);
    void endChooser();

    std::vector<GalleryRecord> history_;
    std::optional<Pending> pending_;
    Ref<Object> prompt_;
    // The last member (platform/inst_guard.h).
    platform::InstGuard<Gallery> inst_{this};
};

}  // namespace platform
