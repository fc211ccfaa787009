// Sound effects and music on SDL's dummy audio driver, and the silent mode used when no device
// can be opened.
#include "platform/media/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// 16-bit mono PCM sine, `seconds` long.
std::string wav(float seconds) {
    const int rate = 22050, samples = int(rate * seconds);
    std::string s;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) s.push_back(char(v >> (8 * i)));
    };
    s += "RIFF";
    u32(36 + samples * 2);
    s += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    s += "data";
    u32(samples * 2);
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
    return s;
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* v = std::getenv("SDL_AUDIODRIVER")) savedDriver_ = v;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = fs::temp_directory_path() /
               ("mirel_audio_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "card_flip.wav", std::ios::binary) << wav(2.0f);
        std::ofstream(dir_ / "broken.wav", std::ios::binary) << "RIFF not really";
    }
    void TearDown() override {
        if (savedDriver_.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string savedDriver_;
};

TEST_F(AudioTest, PlaysAndStopsClipsOnTheDummyDevice) {
    Audio audio;
    ASSERT_TRUE(audio.init());
    EXPECT_FALSE(audio.silent());
    auto clip = audio.loadClip(path("card_flip.wav"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "card_flip");
    EXPECT_TRUE(clip->chunk());
    const int channel = audio.playClip(*clip, 0.5f);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(audio.isPlaying(channel));
    audio.stopChannel(channel);
    EXPECT_FALSE(audio.isPlaying(channel));
    audio.playClip(*clip);
    EXPECT_EQ(audio.recentPlays(), (std::vector<std::string>{"card_flip", "card_flip"}));
    EXPECT_EQ(audio.counters().clipsPlayed, 2);

    EXPECT_FALSE(audio.loadClip(path("missing.wav")));
    EXPECT_FALSE(audio.loadClip(path("broken.wav")));
    EXPECT_EQ(audio.counters().loadFailures, 2);
    audio.shutdown();
    audio.shutdown();
    EXPECT_TRUE(audio.silent());
}

TEST_F(AudioTest, MutedMusicKeepsPlaying) {
    Audio audio;
    ASSERT_TRUE(audio.init());
    auto track = audio.loadMusic(path("card_flip.wav"), "theme");
    ASSERT_TRUE(track);
    audio.playMusic(*track, true, 0.5f);
    EXPECT_TRUE(audio.musicPlaying());
    EXPECT_EQ(audio.currentMusic(), "theme");
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio.setMusicMuted(true);
    EXPECT_TRUE(audio.musicMuted());
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_TRUE(audio.musicPlaying());
    audio.setMusicVolume(1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);  // still muted
    audio.setMusicMuted(false);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    audio.stopMusic();
    EXPECT_FALSE(audio.musicPlaying());
    EXPECT_EQ(audio.currentMusic(), "");
}

TEST_F(AudioTest, WithoutADeviceRunsSilentButRecords) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio audio;
    EXPECT_FALSE(audio.init());
    EXPECT_TRUE(audio.silent());
    auto clip = audio.loadClip(path("card_flip.wav"));
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->chunk());
    EXPECT_EQ(audio.playClip(*clip), -1);
    EXPECT_FALSE(audio.isPlaying(-1));
    auto track = audio.loadMusic(path("card_flip.wav"));
    ASSERT_TRUE(track);
    audio.playMusic(*track, false, 1);
    audio.setMusicMuted(true);
    EXPECT_EQ(audio.recentPlays(), (std::vector<std::string>{"card_flip"}));
    EXPECT_EQ(audio.counters().musicStarted, 1);
    EXPECT_FALSE(audio.loadClip(path("missing.wav")));
}

}  // namespace
}  // namespace platform
