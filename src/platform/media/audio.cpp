// SDL2_mixer back-end of Audio, with the silent fallback used when no device can be opened.
// Every play is recorded either way so that headless runs can report what was heard.
#include "platform/media/audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/log.h"

namespace platform {

namespace {

// Plays sound effects and one music track through SDL2_mixer, and goes on working without a sound
// device. init() opens the device; while open_ is false, loading still checks that the file exists
// and plays are still counted and recorded, but nothing reaches the mixer. Music volume and mute
// live in members that applyMusicVolume() passes on, so changes made before init() take effect
// once it succeeds. shutdown() goes back to the silent state and may be called repeatedly.
void warn(std::string_view message) {
    logWarn("audio: {}", message);
}

constexpr size_t kRecentPlays = 64;
constexpr int kChannels = 16;

// MIX_MAX_VOLUME is 128, so 0.5 gives 64; values outside 0 to 1 are clamped.
int mixVolume(float v) {
    return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

std::string stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

Audio::~Audio() {
    shutdown();
}

bool Audio::init() {
    if (open_) return true;
    if (!sdlAudio_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            warn(std::string("no audio (") + SDL_GetError() + "); running silent");
            return false;
        }
        sdlAudio_ = true;
    }
    // The device can still be refused after the subsystem started (no sound card).
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        warn(std::string("cannot open the sound device (") + Mix_GetError() + "); running silent");
        // Undoes the subsystem start and clears the flag, so a later init() begins afresh.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(kChannels);
    open_ = true;
    applyMusicVolume();
    return true;
}

void Audio::shutdown() {
    // The mixer is stopped and closed before the SDL audio subsystem it runs on.
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
        Mix_Quit();
        open_ = false;
    }
    if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudio_ = false;
    currentMusic_.clear();
}

// Shared by effects and music: the file must exist; silent mode keeps a handle without data.
template <class Handle, class Ptr, class Decode>
std::shared_ptr<Handle> Audio::loadSound(const std::string& path, std::string name, const char* what,
                                         Decode decode) {
    if (name.empty()) name = stem(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        warn(path + ": no such file");
        ++counters_.loadFailures;
        return nullptr;
    }
    // A handle made while silent stays without data: after a later init() the sound must be loaded
    // again to be heard.
    if (!open_) return std::make_shared<Handle>(std::move(name), nullptr);
    Ptr data(decode(path.c_str()));
    if (!data) {
        warn(path + ": cannot decode " + what + " (" + Mix_GetError() + ")");
        ++counters_.loadFailures;
        return nullptr;
    }
    return std::make_shared<Handle>(std::move(name), std::move(data));
}

std::shared_ptr<AudioClip> Audio::loadClip(const std::string& path, std::string name) {
    return loadSound<AudioClip, ChunkPtr>(path, std::move(name), "sound",
                                          [](const char* p) { return Mix_LoadWAV(p); });
}

std::shared_ptr<MusicTrack> Audio::loadMusic(const std::string& path, std::string name) {
    return loadSound<MusicTrack, MusicPtr>(path, std::move(name), "music",
                                           [](const char* p) { return Mix_LoadMUS(p); });
}

void Audio::record(const std::string& name) {
    recent_.push_back(name);
    // Keeps the newest 64 names: the 65th play drops the oldest.
    if (recent_.size() > kRecentPlays) recent_.pop_front();
}

int Audio::playClip(const AudioClip& clip, float volume) {
    // Counted before the device checks, so silent and dropped plays are included.
    ++counters_.clipsPlayed;
    record(clip.name());
    if (!open_ || !clip.chunk()) return -1;
    const int channel = Mix_PlayChannel(-1, clip.chunk(), 0);
    if (channel < 0) return -1;  // every channel busy: the effect is dropped
    // A channel keeps the volume of its previous sound, so it is set anew for each play.
    Mix_Volume(channel, mixVolume(volume));
    return channel;
}

void Audio::stopChannel(int channel) {
    if (open_ && channel >= 0) Mix_HaltChannel(channel);
}

bool Audio::isPlaying(int channel) const {
    return open_ && channel >= 0 && Mix_Playing(channel) != 0;
}

void Audio::playMusic(const MusicTrack& track, bool loop, float volume) {
    ++counters_.musicStarted;
    musicVolume_ = std::clamp(volume, 0.f, 1.f);
    currentMusic_ = track.name();
    if (!open_ || !track.music()) return;
    applyMusicVolume();
    // -1 repeats until stopped; 1 plays the track once.
    if (Mix_PlayMusic(track.music(), loop ? -1 : 1) != 0)
        warn(track.name() + ": cannot play music (" + Mix_GetError() + ")");
    applyMusicVolume();
}

void Audio::stopMusic() {
    currentMusic_.clear();
    if (open_) Mix_HaltMusic();
}

void Audio::setMusicMuted(bool muted) {
    musicMuted_ = muted;
    applyMusicVolume();
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.f, 1.f);
    applyMusicVolume();
}

bool Audio::musicPlaying() const {
    // Nothing plays to its end in silent mode, so a started track counts as playing until
    // stopMusic() or shutdown(), even one that does not loop.
    if (!open_) return !currentMusic_.empty();
    return Mix_PlayingMusic() != 0;
}

void Audio::applyMusicVolume() {
    // Muting sends 0 but leaves musicVolume_ alone, so unmuting restores the level.
    if (open_) Mix_VolumeMusic(musicMuted_ ? 0 : mixVolume(musicVolume_));
}

}  // namespace platform
