// Sounds: the effect and music players and what they play.
#include "state/sounds.h"

#include <string>

#include "platform/media/resources.h"

using namespace platform;

// Sets up two audio players under the owner, loads the clips and music, then plays effects by
// index and music through the shared audio device. Until create has run, playing and muting an
// effect do nothing. The players are made before the device is checked, so muting them works
// without audio too.
void Sounds::create(Object& owner) {
    sfx_ = &owner.createChild("SFX").addComponent<AudioSource>();
    bgSfx_ = &owner.createChild("BgSfx").addComponent<AudioSource>();
    Audio* audio = AudioSource::audio();
    if (!audio) return;
    for (int id = 0; id < 3; ++id) {
        std::string file = resources().file("Sounds/sfx_" + std::to_string(id) + ".wav").string();
        if (std::shared_ptr<AudioClip> clip = audio->loadClip(file)) clips_.push_back(clip);
    }
    cardClip_ = audio->loadClip(resources().file("Sounds/card.wav").string());
    musicTrack_ = audio->loadMusic(resources().file("Music/music.wav").string());
}

void Sounds::play(int id) {
    if (id < 0 || id >= int(clips_.size()) || !sfx_) return;
    sfx_->clip = clips_[size_t(id)];
    sfx_->play();  // cuts off a sound still playing on this player
}

void Sounds::muteEffects(bool mute) {
    if (sfx_) sfx_->mute = mute;
}

void Sounds::startMusic() {
    // The musicPlaying test keeps a repeated call from starting the track again.
    if (Audio* a = AudioSource::audio(); a && musicTrack_ && !a->musicPlaying())
        a->playMusic(*musicTrack_, true, 0.5f);
}

void Sounds::setBgMute(bool mute) {
    if (bgSfx_) bgSfx_->mute = mute;
    if (Audio* a = AudioSource::audio()) {
        // Unmuting also starts music that is not yet playing; muting never starts it. The music
        // runs on the device and not on bgSfx_, so both need the mute.
        if (!mute) startMusic();
        a->setMusicMuted(mute);
    }
}
