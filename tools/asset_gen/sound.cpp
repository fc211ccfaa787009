// Synthesis of the game's sounds; see sound.h.
#include "asset_gen/sound.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "asset_gen/canvas.h"

namespace assetgen {

namespace {

constexpr double kTau = 2 * M_PI;

// Equal temperament around note 69 at 440 Hz: each 12 steps double the pitch, so note 81 gives 880
// Hz.
double noteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Pcm silence(double seconds, int rate = 44100) {
    Pcm p;
    p.rate = rate;
    // Rounded, not truncated, so a product that falls a hair below a whole number does not lose a
    // sample.
    p.samples.assign(static_cast<std::size_t>(std::lround(seconds * rate)), 0.0f);
    return p;
}

// Scales so the loudest sample reaches `peak` and fades the ends to avoid clicks.
void finish(Pcm& p, double peak, double fadeSeconds = 0.003) {
    float top = 0;
    for (float s : p.samples) top = std::max(top, std::abs(s));
    // An all-zero buffer is left alone, since scaling it would divide by zero.
    if (top > 0) {
        for (float& s : p.samples) s = static_cast<float>(s * peak / top);
    }
    // At most half the buffer, so the two fades cannot overlap on a very short sound. A fade of
    // 0.001 s at 44100 takes 44 samples.
    const std::size_t fade =
        std::min(p.samples.size() / 2, static_cast<std::size_t>(fadeSeconds * p.rate));
    for (std::size_t i = 0; i < fade; ++i) {
        // The gain is 0 at i = 0, which brings the very first and very last sample to exact
        // silence.
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        p.samples[i] *= g;
        p.samples[p.samples.size() - 1 - i] *= g;
    }
}

// A struck tone: partials (ratio, weight) under an exponential decay, starting at `start`.
void addTone(Pcm& p, double start, double hz, double decay, double gain,
             std::initializer_list<std::pair<double, double>> partials) {
    const auto first = static_cast<std::size_t>(start * p.rate);
    const double attack = 0.004;
    // The tone is added to what the buffer holds and rings until the buffer ends. Tones may
    // therefore overlap, and the buffer's length cuts off their tails.
    for (std::size_t i = first; i < p.samples.size(); ++i) {
        const double t = static_cast<double>(i - first) / p.rate;
        double v = 0;
        for (const auto& [ratio, weight] : partials) v += weight * std::sin(kTau * hz * ratio * t);
        // The decay already runs during the 4 ms attack, so a short tone never reaches its full
        // gain: with a decay of 0.006 the envelope peaks near 0.51.
        const double env = std::min(1.0, t / attack) * std::exp(-t / decay);
        p.samples[i] += static_cast<float>(gain * env * v);
    }
}

// Noise through a band-pass made of a one-pole high-pass and a one-pole low-pass.
std::vector<double> bandNoise(std::size_t n, int rate, double lowHz, double highHz,
                              std::uint64_t seed) {
    Rng rng(seed);
    // The names follow the filter, not the frequency: aLow drives the low-pass and comes from
    // highHz, while aHigh drives the high-pass and comes from lowHz.
    const double aLow = std::exp(-kTau * highHz / rate);
    const double aHigh = std::exp(-kTau * lowHz / rate);
    std::vector<double> out(n);
    double lp = 0, hpIn = 0, hpOut = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = rng.uniform() * 2 - 1;
        // Passes on changes of the input and lets a constant level die out. It needs the previous
        // input, so hpIn may be updated only after this line.
        hpOut = aHigh * (hpOut + x - hpIn);
        hpIn = x;
        lp = (1 - aLow) * hpOut + aLow * lp;
        out[i] = lp;
    }
    return out;
}

// Low byte first whatever the host's byte order, as RIFF demands: 0x1234 is stored as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
// Copies exactly four characters without the terminator, so a shorter tag must be padded, as "fmt
// " is.
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> encodeWav(const Pcm& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. For 1764
    // samples the data is 3528 bytes, this field 3564 and the file 3572.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<std::uint32_t>(pcm.rate));
    // Bytes per second: rate times one channel times two bytes. It has to agree with the block
    // align and sample width below.
    put32(out, static_cast<std::uint32_t>(pcm.rate * 2));
    put16(out, 2);   // block align
    put16(out, 16);  // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : pcm.samples) {
        // Clipped before scaling, because a value beyond 16 bits would wrap to the opposite sign
        // in the cast. A sample of 1.0 becomes 32767 and -1.0 becomes -32767.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return out;
}

bool writeWav(const std::filesystem::path& file, const Pcm& pcm) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto bytes = encodeWav(pcm);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A write to a stream that failed to open fails as well, so this test covers both cases. The
    // folder error is not tested by itself; it only adds its reason to the message.
    if (!out.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()))) {
        logError(file.string() + ": cannot write WAV" + (ec ? ": " + ec.message() : ""));
        return false;
    }
    return true;
}

Pcm synthClick() {
    Pcm p = silence(0.040);
    addTone(p, 0, 1900, 0.006, 1.0, {{1, 1.0}, {2.3, 0.3}});
    const auto noise = bandNoise(p.samples.size(), p.rate, 1500, 6000, 11);
    for (std::size_t i = 0; i < p.samples.size(); ++i) {
        const double t = static_cast<double>(i) / p.rate;
        // The noise dies twice as fast as the tone, so it colours only the onset.
        p.samples[i] += static_cast<float>(0.6 * noise[i] * std::exp(-t / 0.003));
    }
    finish(p, 0.30, 0.001);
    return p;
}

Pcm synthTurnChime() {
    Pcm p = silence(0.260);
    const std::initializer_list<std::pair<double, double>> bell = {
        {1, 1.0}, {2, 0.25}, {3.01, 0.08}};
    addTone(p, 0.000, noteHz(76), 0.10, 1.0, bell);  // E5
    // Enters while the first note is still at about 39% of its level, so the two ring together.
    addTone(p, 0.095, noteHz(81), 0.12, 0.9, bell);  // A5
    // The second note is still at about a quarter of its level when the buffer ends; the 20 ms
    // fade hides that cut.
    finish(p, 0.32, 0.02);
    return p;
}

Pcm synthKeysCredited() {
    Pcm p = silence(0.400);
    const int notes[] = {83, 88, 92, 95};  // B5 E6 G#6 B6
    for (int i = 0; i < 4; ++i) {
        // Notes start 55 ms apart, and the last has a longer decay so that the arpeggio rings out
        // on it.
        addTone(p, 0.055 * i, noteHz(notes[i]), i == 3 ? 0.12 : 0.07, 1.0,
                {{1, 1.0}, {2, 0.35}, {3, 0.15}, {4.2, 0.05}});
    }
    finish(p, 0.34, 0.03);
    return p;
}

Pcm synthCardSwish() {
    Pcm p = silence(0.120);
    const auto noise = bandNoise(p.samples.size(), p.rate, 900, 5000, 21);
    for (std::size_t i = 0; i < p.samples.size(); ++i) {
        const double t = static_cast<double>(i) / p.rate;
        // Rises over 25 ms, then dies away: the card sliding on cloth.
        const double env =
            std::pow(std::min(1.0, t / 0.025), 2) * std::exp(-std::max(0.0, t - 0.025) / 0.03);
        p.samples[i] = static_cast<float>(noise[i] * env);
    }
    // Must follow the loop above, which assigns the samples; run earlier, this tone would be
    // overwritten.
    addTone(p, 0.085, 320, 0.008, 0.25, {{1, 1.0}, {2.7, 0.4}});  // the card landing
    finish(p, 0.28, 0.004);
    return p;
}

Pcm synthCardFlip() {
    Pcm p = silence(0.090);
    const auto noise = bandNoise(p.samples.size(), p.rate, 1800, 7000, 31);
    for (std::size_t i = 0; i < p.samples.size(); ++i) {
        const double t = static_cast<double>(i) / p.rate;
        // Two envelopes in one: a snap that decays within milliseconds, and a sine hump that
        // starts at zero and is back at zero by 80 ms. At 40 ms the hump still gives about 0.22.
        const double env = std::exp(-t / 0.004) +
                           0.5 * std::sin(M_PI * std::min(1.0, t / 0.08)) * std::exp(-t / 0.05);
        p.samples[i] = static_cast<float>(noise[i] * env);
    }
    finish(p, 0.26, 0.003);
    return p;
}

// Notes are summed in double precision into a 24 s buffer of 529200 samples, then swelled and
// scaled once all are in.
Pcm synthMusicLoop() {
    constexpr int kRate = 22050;
    constexpr double kBar = 3.0;  // 80 beats a minute in 4/4
    constexpr int kBars = 8;
    Pcm p = silence(kBar * kBars, kRate);
    const std::size_t n = p.samples.size();
    std::vector<double> mix(n, 0.0);

    // Adds a note whose samples past the end wrap round to the start of the loop.
    auto addNote = [&](double start, double length, double hz, double gain, double attack,
                       double release, std::initializer_list<std::pair<double, double>> partials,
                       double pluck) {
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto total = static_cast<std::size_t>((length + release) * kRate);
        for (std::size_t k = 0; k < total; ++k) {
            const double t = static_cast<double>(k) / kRate;
            double env = std::min(1.0, t / attack);
            // The release falls with a quarter of its length as time constant, so a note is down
            // to about 2% of its level when its samples stop.
            if (t > length) env *= std::exp(-(t - length) / (release / 4));
            // A pluck of 0 means a sustained note, and the test also keeps the division from
            // meeting zero.
            if (pluck > 0) env *= std::exp(-t / pluck);
            double v = 0;
            for (const auto& [ratio, weight] : partials)
                v += weight * std::sin(kTau * hz * ratio * t);
            // The last bar's pad starts at 21 s and lasts 4.6 s with its release, so its final 1.6
            // s are added over the opening of the loop.
            mix[(first + k) % n] += gain * env * v;
        }
    };

    // Cmaj7 Am7 Fmaj7 G6 | Em7 Am7 Dm7 Gsus4: each chord as midi notes, bass first.
    const std::vector<std::vector<int>> chords = {
        {48, 60, 64, 67, 71}, {45, 57, 60, 64, 67}, {41, 57, 60, 64, 65}, {43, 55, 59, 62, 64},
        {40, 55, 59, 62, 64}, {45, 57, 60, 64, 67}, {38, 57, 60, 62, 65}, {43, 55, 60, 62, 67}};
    for (int bar = 0; bar < kBars; ++bar) {
        const auto& chord = chords[bar];
        const double t0 = bar * kBar;
        // Pad: two slightly detuned voices per note for a slow chorus.
        for (std::size_t i = 1; i < chord.size(); ++i) {
            // The voices lie 0.3% apart: for note 60, near 261.6 Hz, they beat about 0.8 times a
            // second. Index 0 is left to the bass.
            const double hz = noteHz(chord[i]);
            addNote(t0, kBar, hz * 1.0015, 0.055, 0.9, 1.6, {{1, 1.0}, {2, 0.12}}, 0);
            addNote(t0, kBar, hz * 0.9985, 0.055, 0.9, 1.6, {{1, 1.0}, {3, 0.04}}, 0);
        }
        // Bass on beats 1 and 3.
        addNote(t0, 1.2, noteHz(chord[0]), 0.22, 0.02, 0.5, {{1, 1.0}, {2, 0.2}}, 1.0);
        addNote(t0 + 1.5, 1.2, noteHz(chord[0]), 0.16, 0.02, 0.5, {{1, 1.0}, {2, 0.2}}, 1.0);
        // A light arpeggio of eighth notes, an octave up.
        const int pattern[] = {1, 2, 3, 4, 3, 2, 3, 1};
        // Eight steps of half a beat, 0.375 s, fill the 3 s bar exactly. The pattern indexes up to
        // 4, so every chord needs five notes.
        for (int step = 0; step < 8; ++step) {
            const double hz = noteHz(chord[pattern[step]] + 12);
            addNote(t0 + step * 0.375, 0.3, hz, 0.07, 0.005, 0.3, {{1, 1.0}, {2, 0.3}, {3, 0.1}},
                    0.22);
        }
    }
    // A gentle swell over two bars; a whole number of cycles in the loop keeps it seamless.
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // One cycle takes 6 s, four in the loop, with the gain moving between 0.8 and 1.0. A bar
        // count that is odd would break the match at the seam.
        const double swell = 0.9 + 0.1 * std::sin(kTau * t / (2 * kBar));
        p.samples[i] = static_cast<float>(mix[i] * swell);
    }
    // Scaled here and not through finish(), whose fades at both ends would leave a dip each time
    // the loop comes round.
    float top = 0;
    for (float s : p.samples) top = std::max(top, std::abs(s));
    if (top > 0) {
        for (float& s : p.samples) s = s * 0.35f / top;
    }
    return p;
}

}  // namespace assetgen
