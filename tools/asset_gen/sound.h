// Sound effects and the music loop, synthesised from code, and their WAV encoding (16-bit PCM,
// mono). Everything is deterministic: the same build writes the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace assetgen {

// Mono samples in [-1, 1] at `rate` per second.
struct Pcm {
    int rate = 44100;
    std::vector<float> samples;
    double seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// A complete RIFF/WAVE file: 44-byte header then 16-bit little-endian samples (clipped).
std::vector<std::uint8_t> encodeWav(const Pcm& pcm);
bool writeWav(const std::filesystem::path& file, const Pcm& pcm);

Pcm synthClick();         // ~40 ms tick for every button
Pcm synthTurnChime();     // ~250 ms two-note chime: the user's turn
Pcm synthKeysCredited();  // ~400 ms bright rising arpeggio
Pcm synthCardSwish();     // ~120 ms filtered noise burst with a soft snap
Pcm synthCardFlip();      // ~90 ms snap then a short swish
// A calm loop (22.05 kHz) whose last sample runs into its first without a seam: every note's
// tail is wrapped round to the start.
Pcm synthMusicLoop();

}  // namespace assetgen
