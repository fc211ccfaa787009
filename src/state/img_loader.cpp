// The downloading image element and its spinner.
#include "state/img_loader.h"


#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/media/resources.h"
#include "state/gs.h"

using namespace platform;

namespace {

// A three-quarter ring, drawn once: a full ring would not show that it turns.
std::shared_ptr<Sprite> spinnerSprite() {
    // The static keeps the sprite for the rest of the run, so the pixels are computed once and
    // every loader shares the same image.
    static std::shared_ptr<Sprite> s;
    if (s) return s;
    const int n = 64;
    auto img = Image::create(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Offsets run from the middle of the image to the middle of each pixel: with n = 64,
            // pixel 31 lies at -0.5 and pixel 32 at +0.5, so the ring is centred.
            float dx = float(x) + 0.5f - n / 2.f, dy = float(y) + 0.5f - n / 2.f;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);  // -pi..pi
            if (a > 1.2f && a < 2.77f) continue;  // the gap
            float edge = std::min(r - 20.f, 30.f - r);  // ring between radii 20 and 30
            if (edge <= -1) continue;
            // Fades each rim over one pixel outside the ring: r = 25 gives edge 5 and alpha 255, r
            // = 19.5 gives edge -0.5 and alpha 127, and at r = 19 the pixel has already been
            // skipped.
            uint8_t alpha = uint8_t(255 * std::clamp(edge + 1.f, 0.f, 1.f));
            img->setPixel(x, y, {255, 255, 255, alpha});
        }
    s = Sprite::make(img, "spinner");
    return s;
}

}  // namespace

void IMGLoader::awake() {
    if (preloader) _rectLoader = &preloader->object();
}

void IMGLoader::update() {
    // A fixed step per frame: the spinner's speed follows the frame rate.
    if (!_rectLoader || !_rectLoader->activeSelf()) return;
    Vec3 e = _rectLoader->localEulerAngles();
    // fmod keeps the angle from growing without end: -356 - 8 = -364 becomes -4.
    e.z = std::fmod(e.z - 8.f, 360.f);
    _rectLoader->setLocalEulerAngles(e);
}

void IMGLoader::onDisable() { stopAllCoroutines(); }

// An empty address hides the spinner, starts no download and leaves the icon's current picture
// alone. On an inactive or disabled loader a non-empty address is dropped, not queued.
void IMGLoader::LoadIMG(const std::string& url) {
    if (!_rectLoader && preloader) _rectLoader = &preloader->object();
    if (url.empty()) {
        if (_rectLoader) _rectLoader->setActive(false);
        return;
    }
    if (isActiveAndEnabled()) startCoroutine(Load(url), "Load");
}

// The address is taken by value because the coroutine goes on after LoadIMG has returned, when the
// caller's string may be gone.
Sequence IMGLoader::Load(std::string url) {
    if (_rectLoader) _rectLoader->setActive(true);
    if (!GS::Inst) co_return;
    HttpRequest req;
    req.url = getStringifyURl(url);
    req.maxResponseBytes = GS::Inst->backend().backendConfig().imageMaxBytes;
    HttpResponse r;
    // Waits here until the request is over; r lives in the coroutine's own frame, so the pointer
    // stays good across the wait.
    co_await GS::Inst->backend().backendSend("icon", std::move(req), &r);
    if (!r.success()) {
        logInfo("images: icon download failed: {}", r.transportOk ? "HTTP status " + std::to_string(r.status) : r.error);
        co_return;
    }
    // Decoded on the picture worker; a frame waits for it a few milliseconds at most.
    ImageDecodeJob job = ImageDecodeJob::start(std::move(r.body), kIconLimits);
    while (!job.waitFor(decodeWaitPerFrame())) co_await NextFrame();
    std::string err;
    auto img = job.result(&err);
    if (!img) {
        logInfo("images: icon refused: {}", err);
        co_return;
    }
    // Only a decoded picture gets this far; the early exits above leave the spinner on.
    if (_rectLoader) _rectLoader->setActive(false);
    isLoaded = true;
    if (icon) {
        icon->sprite = Sprite::make(img, "icon:" + url);
        icon->color = Color::white();
    }
}

// The spinner is a child at 45% of the icon's size, so a 100 by 100 icon gets a 45 by 45 spinner.
// It starts hidden, and Load shows it.
IMGLoader& MakeIMGLoader(Object& parent, const std::string& name, Vec2 pos, Vec2 size) {
    Object& o = parent.createChild(name);
    o.setSize(size);
    o.setLocalPosition(pos.x, pos.y);
    auto& img = o.addComponent<ImageView>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    Object& spin = o.createChild("Preloader");
    spin.setSize(size.x * 0.45f, size.y * 0.45f);
    auto& sp = spin.addComponent<ImageView>(spinnerSprite(), Color::rgba8(0xe8, 0xb6, 0x4c));
    sp.raycastTarget = false;
    spin.setActive(false);
    IMGLoader* loader = &o.addComponent<IMGLoader>();
    loader->icon = &img;
    loader->preloader = &sp;
    loader->_rectLoader = &spin;
    return *loader;
}
