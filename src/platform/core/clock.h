// The app's only source of frame time. Game time runs at the time scale, real time does not.
// The loop advances it: the window with measured deltas, headless runs and tests in whole
// 1/60 s frames (several at once when the fast mode skips frames in which nothing is due).
#pragma once

#include <cstdint>

namespace platform {

inline constexpr double kFrameSeconds = 1.0 / 60.0;
// Times within this margin count as reached, so that n frames of 1/60 s meet a wait of n/60 s.
inline constexpr double kTimeEpsilon = 1e-7;

// The two times everything timed waits in: game time (scaled, frozen at scale 0) and real time.
enum class TimeBase { Game, Real };

class Clock {
public:
    double time() const { return time_; }                    // game seconds since start
    double realtime() const { return realtime_; }            // unscaled seconds since start
    double deltaTime() const { return deltaTime_; }          // game seconds of the last step
    double unscaledDeltaTime() const { return realDelta_; }  // real seconds of the last step
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int64_t frameCount() const { return frames_; }

    // Advances by realDelta seconds counted as `frames` frames (1 unless frames were skipped).
    void advance(double realDelta, int64_t frames = 1) {
        realDelta_ = realDelta;
        deltaTime_ = realDelta * timeScale_;
        realtime_ += realDelta;
        time_ += deltaTime_;
        frames_ += frames;
    }

private:
    double time_ = 0, realtime_ = 0, deltaTime_ = 0, realDelta_ = 0;
    float timeScale_ = 1;
    int64_t frames_ = 0;
};

}  // namespace platform
