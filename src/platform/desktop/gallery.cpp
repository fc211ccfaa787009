// The desktop photo sources: a chooser program watched from the main loop, or the in-app prompt.
#include "platform/core/i18n.h"
#include "platform/desktop/gallery.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/media/resources.h"
#include "platform/media/widgets.h"

// Gets the path of a picture from the user, through a zenity or kdialog process or else a prompt
// drawn in the app. pickImage allows one pick at a time, held in pending_, and notes each request
// in history_. A chooser is polled by the watchChooser coroutine until its process ends; the
// prompt waits for its buttons or Enter. Both routes end in finish, which clears pending_ before
// handing over the path, empty for a cancel. Destruction goes through endChooser instead, which
// stops the process and drops the callback uncalled.
extern char** environ;

namespace platform {

Gallery* Gallery::Inst = nullptr;

namespace {

const Color kCharcoal = Color::rgba8(0x2b, 0x2b, 0x2b);
const Color kPanelColour = Color::rgba8(0xf7, 0xf3, 0xea);

// Blanks at the end are kept, as a file name may end in them. "/a.png\n/b.png\n" gives "/a.png".
std::string trimLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // A chooser prints one path; anything after a first line break is not part of it.
    if (auto nl = s.find('\n'); nl != std::string::npos) s.erase(nl);
    return s;
}

// "~/x" as the user means it.
std::string expandHome(const std::string& p) {
    // With HOME=/home/u, "~/x" becomes "/home/u/x": substr(1) keeps the slash. A lone "~",
    // "~name/x", or a missing or empty HOME leaves the text unchanged.
    if (p.size() >= 2 && p[0] == '~' && p[1] == '/')
        if (const char* home = std::getenv("HOME"); home && *home)
            return std::string(home) + p.substr(1);
    return p;
}

std::string trimBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

Gallery::~Gallery() {
    endChooser();
}

// The destructor makes the same call; whichever comes second finds pending_ empty and does
// nothing.
void Gallery::onDestroy() {
    endChooser();
}

std::string Gallery::findOnPath(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    size_t start = 0;
    // The <= lets the last entry through: for "/usr/bin:/bin" (13 characters) start goes 0, 9, 14
    // and the loop ends. start moves on before the tests below, so a skipped entry cannot hold the
    // loop.
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/')
            continue;  // relative entries would depend on the working folder
        std::string candidate = dir + "/" + program;
        struct stat st {};
        // A folder can carry the execute permission too, hence the test for a regular file; stat
        // follows links, so a link to a program counts.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The first element becomes the child's argv[0]. No shell is involved, so a title with spaces or
// quotes needs no escaping.
std::vector<std::string> Gallery::chooserArgs(const std::string& program, const std::string& title,
                                              const std::string& mimeType) {
    if (program == "kdialog") {
        const char* home = std::getenv("HOME");
        return {"kdialog", "--title", title, "--getopenfilename", home && *home ? home : ".",
                mimeType};
    }
    // zenity filters by name pattern; PNG is what the request asks for, JPEG is decoded as well.
    std::string patterns =
        mimeType == "image/png" ? "*.png *.PNG" : "*.png *.PNG *.jpg *.jpeg *.JPG *.JPEG";
    return {"zenity", "--file-selection", "--title=" + title,
            "--file-filter=" + std::string(tr("Pictures")) + " | " + patterns};
}

void Gallery::pickImage(const std::string& title, const std::string& mimeType, Callback onDone) {
    size_t index = history_.size();
    history_.push_back({"gallery", title, mimeType, "", "", false});
    // A refused pick gets its empty answer inside this call, before pickImage returns; the open
    // pick goes on.
    if (pending_) {
        logWarn("gallery: a pick is already open; this one is cancelled");
        history_[index].via = "none";
        history_[index].done = true;
        if (onDone) onDone("");
        return;
    }
    // Must be filled before startChooser, which writes the process id and the pipe into it.
    pending_ = Pending{};
    pending_->index = index;
    pending_->cb = std::move(onDone);
    if (useDesktopChooser) {
        // A program that is found but cannot be started falls through to the next name, and in the
        // end to the prompt.
        for (const char* name : {"zenity", "kdialog"}) {
            std::string exe = findOnPath(name);
            if (!exe.empty() && startChooser(exe, title, mimeType)) {
                history_[index].via = name;
                startCoroutine(watchChooser(), "GalleryChooser");
                return;
            }
        }
    }
    history_[index].via = "prompt";
    openPrompt(title);
}

void Gallery::takePicture(int maxSide, Callback onDone) {
    history_.push_back({"camera", "", "image/jpeg", "none", "", true});
    logInfo("gallery: no camera on this device (asked for {} px); reporting a cancel", maxSide);
    if (Engine* e = object().engine()) {
        Ref<Gallery> self(this);
        // Answering late lets takePicture return first; the answer is dropped if the gallery has
        // gone by then. pending_ is not touched, so an open pick is unaffected.
        e->runLate([self, onDone] {
            if (self && onDone) onDone("");
        });
    } else if (onDone) {
        onDone("");
    }
}

bool Gallery::startChooser(const std::string& program, const std::string& title,
                           const std::string& mimeType) {
    int fds[2];
    // Close-on-exec keeps both original pipe ends out of the chooser; what survives there is the
    // copy that dup2 makes as its standard output, since a copy does not inherit the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        logWarn("gallery: cannot make a pipe: {}", std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string name = program.substr(program.rfind('/') + 1);
    std::vector<std::string> args = chooserArgs(name, title, mimeType);
    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must stay unchanged until posix_spawn
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        logWarn("gallery: cannot start {}: {}", program, std::strerror(rc));
        return false;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pending_->pid = pid;
    pending_->fd = fds[0];
    logInfo("gallery: {} started", name);
    return true;
}

Sequence Gallery::watchChooser() {
    // Real time: the chooser is a person picking a file, whatever the game's time scale is. The
    // first look comes after a wait, so the answer never arrives inside pickImage itself.
    do {
        co_await WaitForSecondsRealtime(0.1);
    } while (!pollChooser());
}

bool Gallery::pollChooser() {
    if (!pending_ || pending_->pid < 0) return true;
    char buf[4096];
    for (;;) {
        // The descriptor was made non-blocking, so an open chooser with nothing to say ends this
        // loop with an error instead of stalling the frame.
        ssize_t n = ::read(pending_->fd, buf, sizeof buf);
        if (n > 0) {
            // A path is short; a chooser that writes without end is not answering the question.
            if (pending_->output.size() < 64 * 1024) pending_->output.append(buf, size_t(n));
            // Bytes beyond the limit are still read and dropped, so the chooser does not block on
            // a full pipe. The size is tested before appending: 65,535 held plus 4,096 read makes
            // 69,631 at most.
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    int status = 0;
    pid_t r = ::waitpid(pending_->pid, &status, WNOHANG);
    if (r == 0) return false;
    for (;;) {  // whatever it wrote just before leaving
        ssize_t n = ::read(pending_->fd, buf, sizeof buf);
        if (n > 0 && pending_->output.size() < 64 * 1024) pending_->output.append(buf, size_t(n));
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;
    }
    ::close(pending_->fd);
    pending_->fd = -1;
    pending_->pid = -1;
    // A non-zero exit, an end by a signal and a failed waitpid all count as a cancel, whatever was
    // printed.
    bool chosen = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string path = chosen ? trimLine(pending_->output) : std::string();
    logInfo("gallery: chooser {}", path.empty() ? "cancelled" : "answered");
    finish(path);
    return true;
}

void Gallery::endChooser() {
    if (!pending_) return;
    if (pending_->pid > 0) {
        ::kill(pending_->pid, SIGTERM);
        int status = 0;
        // Collecting the exit status keeps the child from staying behind as a zombie; a wait
        // interrupted by a signal is simply repeated.
        while (::waitpid(pending_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        pending_->pid = -1;
    }
    if (pending_->fd >= 0) ::close(pending_->fd);
    pending_->fd = -1;
    pending_.reset();
}

void Gallery::finish(const std::string& path) {
    if (!pending_) return;
    // Taken out and cleared before the callback runs, so that the callback may start a new pick
    // and a repeated call of finish returns above.
    Pending p = std::move(*pending_);
    pending_.reset();
    history_[p.index].path = path;
    history_[p.index].done = true;
    if (prompt_) destroy(prompt_.get());
    prompt_.reset();
    if (p.cb) p.cb(path);
}

void Gallery::openPrompt(const std::string& title) {
    Object& root = object().createChild("Prompt");
    root.setSize(kCanvasWidth, kCanvasHeight);
    root.addComponent<ImageView>(nullptr, Color{0, 0, 0, 0.5f}).raycastTarget = true;  // modal
    prompt_ = Ref<Object>(&root);

    Object& panel = root.createChild("Panel");
    panel.setSize(760, 330);
    auto& pimg = panel.addComponent<ImageView>(resources().sprite("UI/panel"), kPanelColour);
    pimg.sliceBorder = 24;
    // White leaves the sprite's own colours as they are; kPanelColour is for the plain panel drawn
    // when there is no sprite.
    if (pimg.sprite) pimg.color = Color::white();
    Object& bar = panel.createChild("TitleBar");
    bar.setSize(760, 66);
    bar.setAnchor({0.5f, 1});
    bar.setPivot({0.5f, 1});
    bar.addComponent<ImageView>(resources().sprite("UI/titlebar")).sliceBorder = 24;
    addText(
        bar, "Title", title,
        {.size = 30, .bold = true, .color = Color::white(), .align = kAlignCentre, .outline = true},
        {0, 0}, {720, 60})
        .shrinkToFit = true;
    addText(panel, "Hint", N_("Type the path of a PNG or JPEG picture on this computer."),
            {.size = 20, .color = kCharcoal, .wrapWidth = 680, .align = kAlignCentre}, {0, 72},
            {700, 40})
        .shrinkToFit = true;

    Object& box = panel.createChild("Path");
    box.setSize(680, 56);
    box.setLocalPosition(0, 10);
    box.addComponent<ImageView>(nullptr, Color::white()).raycastTarget = true;
    auto& field = box.addComponent<InputField>();
    field.characterLimit = 4096;
    field.textView = &addText(box, "Text", "", {.size = 20, .color = kCharcoal}, {0, 0}, {660, 50});
    field.textView->shrinkToFit = true;
    field.placeholder = &addText(box, "Placeholder", "~/Pictures/me.png",
                                 {.size = 20, .color = {0.5f, 0.5f, 0.5f, 1}}, {0, 0}, {660, 50});

    Ref<Gallery> self(this);
    Ref<InputField> fieldRef(&field);
    auto& ok = addButton(panel, "ok", "ok", resources().sprite("UI/button_primary"), {130, -105},
                         {220, 62}, N_("Open"), {.size = 24, .bold = true, .color = kCharcoal}, 24);
    auto& cancel = addButton(panel, "cancel", "cancel", resources().sprite("UI/button_secondary"),
                             {-130, -105}, {220, 62}, N_("Cancel"),
                             {.size = 24, .bold = true, .color = kCharcoal}, 24);
    auto open = [self, fieldRef] {
        if (!self) return;
        std::string typed = fieldRef ? trimBlanks(fieldRef->text()) : std::string();
        // Nothing typed counts as a cancel. Otherwise the path goes out as typed, with "~/"
        // expanded and no look at whether the file exists.
        self->finish(typed.empty() ? std::string() : expandHome(typed));
    };
    ok.onClick.push_back(open);
    field.onSubmit.push_back([open](const std::string&) { open(); });  // Enter opens, as Open does
    cancel.onClick.push_back([self] {
        if (self) self->finish("");
    });
    panel.setLocalScale(0.9f);
    tweenScale(panel, {1, 1, 1}, 0.2).setEase(Ease::OutBack).setIgnoreTimeScale();
    field.activate();
    logInfo("gallery: path prompt opened");
}

Json Gallery::stateJson() const {
    Json a = Json::array();
    // A pick that is still open shows here with done false and an empty path.
    for (auto& h : history_)
        a.push_back({{"source", h.source},
                     {"title", h.title},
                     {"mimeType", h.mimeType},
                     {"via", h.via},
                     {"path", h.path},
                     {"done", h.done}});
    return a;
}

}  // namespace platform
