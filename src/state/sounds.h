// Sounds: the sound effects (by id: 0 click, 1 the user's turn, 2 keys credited) on their own
// player, the card views' throw and draw sound, and the background music player. Whether a sound
// is wanted is the settings' business; this only plays.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/media/audio.h"
#include "platform/media/widgets.h"

class Sounds {
public:
    // Makes the two players as children of `owner` ("SFX", "BgSfx") and loads the effects
    // (Sounds/sfx_<id>.wav), the card sound and the music; without audio nothing is loaded.
    void create(platform::Object& owner);
    // Plays effect `id` on the effect player, cutting off a sound still playing there; an id
    // without a clip plays nothing.
    void play(int id);
    // The effect player's mute (the sound setting heard at once).
    void muteEffects(bool mute);
    // The background player: started when music is on; muted and unmuted by screens.
    void startMusic();
    void setBgMute(bool mute);

    const std::vector<std::shared_ptr<platform::AudioClip>>& _Clips() const { return clips_; }
    const platform::AudioSource* SFX() const { return sfx_; }
    const platform::AudioSource* BgSfx() const { return bgSfx_; }
    const std::shared_ptr<platform::AudioClip>& cardClip() const { return cardClip_; }

private:
    std::vector<std::shared_ptr<platform::AudioClip>> clips_;
    platform::AudioSource* bgSfx_ = nullptr;  // components of the owner's children
    platform::AudioSource* sfx_ = nullptr;
    std::shared_ptr<platform::AudioClip> cardClip_;
    std::shared_ptr<platform::MusicTrack> musicTrack_;
};
