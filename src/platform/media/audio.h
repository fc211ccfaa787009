// Sound effects and music through SDL2_mixer. Without a usable sound device the player runs
// silent: every call still works and is recorded, so headless runs can check what would play.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/sdl_handles.h"

namespace platform {

// A decoded sound effect. chunk() is null when loaded while silent.
class AudioClip {
  public:
    AudioClip(std::string name, ChunkPtr chunk)
        : name_(std::move(name)), chunk_(std::move(chunk)) {}
    const std::string& name() const { return name_; }
    Mix_Chunk* chunk() const { return chunk_.get(); }

  private:
    std::string name_;
    ChunkPtr chunk_;
};

// A streamed music file. music() is null when loaded while silent.
class MusicTrack {
  public:
    MusicTrack(std::string name, MusicPtr music)
        : name_(std::move(name)), music_(std::move(music)) {}
    const std::string& name() const { return name_; }
    Mix_Music* music() const { return music_.get(); }

  private:
    std::string name_;
    MusicPtr music_;
};

struct AudioCounters {
    int clipsPlayed = 0;   // playClip calls, silent or not
    int musicStarted = 0;  // playMusic calls
    int loadFailures = 0;
};

class Audio {
  public:
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // True when a device is open. False means silent mode (logged once); the object stays usable.
    bool init();
    void shutdown();  // idempotent; also run by the destructor
    bool silent() const { return !open_; }

    // Null (and a log line) when the file is missing or cannot be decoded. The name is the file
    // name without folder and extension unless given.
    std::shared_ptr<AudioClip> loadClip(const std::string& path, std::string name = {});
    std::shared_ptr<MusicTrack> loadMusic(const std::string& path, std::string name = {});

    // Channel playing the clip, or -1 (silent, or no free channel). Volume 0..1.
    int playClip(const AudioClip& clip, float volume = 1);
    void stopChannel(int channel);
    bool isPlaying(int channel) const;

    void playMusic(const MusicTrack& track, bool loop = true, float volume = 1);
    void stopMusic();
    // Muting keeps the music running at zero volume, so unmuting resumes where it is now.
    void setMusicMuted(bool muted);
    bool musicMuted() const { return musicMuted_; }
    void setMusicVolume(float volume);  // 0..1
    float musicVolume() const { return musicVolume_; }
    bool musicPlaying() const;
    const std::string& currentMusic() const { return currentMusic_; }  // empty when stopped

    // Names of the most recent clip plays, oldest first (bounded).
    std::vector<std::string> recentPlays() const { return {recent_.begin(), recent_.end()}; }
    const AudioCounters& counters() const { return counters_; }

  private:
    template <class Handle, class Ptr, class Decode>
    std::shared_ptr<Handle> loadSound(const std::string& path, std::string name, const char* what, Decode decode);
    void record(const std::string& name);
    void applyMusicVolume();

    bool sdlAudio_ = false;  // SDL audio subsystem initialised by us
    bool open_ = false;      // Mix_OpenAudio succeeded
    bool musicMuted_ = false;
    float musicVolume_ = 1;
    std::string currentMusic_;
    std::deque<std::string> recent_;
    AudioCounters counters_;
};

}  // namespace platform
