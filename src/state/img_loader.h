// IMGLoader: an image element that shows a picture downloaded from an address, with a spinner
// turning over it while it loads. A download that fails, is larger than the configured cap, or
// cannot be decoded within kIconLimits changes nothing: the placeholder stays with the spinner
// turning. Relies on GS's backend client for the request (time-outs, the record for `state`) and
// on the picture worker for decoding, so a slow picture never holds up a frame.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/media/widgets.h"

// An icon is a small picture: anything larger is refused before it is decoded.
inline constexpr platform::ImageLimits kIconLimits{
    .maxSide = 2048, .maxPixels = 4'000'000, .maxBytes = 64 << 20};

class IMGLoader : public platform::Component {
public:
    platform::ImageView* icon = nullptr;       // shows the picture
    platform::ImageView* preloader = nullptr;  // the spinner
    platform::Object* _rectLoader = nullptr;   // the spinner's rectangle, turned every frame
    bool isLoaded = false;

    void LoadIMG(const std::string& url);

    void awake() override;
    void update() override;
    void onDisable() override;
    std::string_view typeName() const override { return "IMGLoader"; }

private:
    platform::Sequence Load(std::string url);
};

// An icon of the given size with its spinner, under `parent`; the loader is on the new object.
IMGLoader& MakeIMGLoader(platform::Object& parent, const std::string& name, platform::Vec2 pos,
                         platform::Vec2 size);
