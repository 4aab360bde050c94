// Paces the desktop's frames to the game's target frame rate when presenting does not wait
// for the display (no vsync: a software window, Xvfb, many laptops with vsync off): after
// each present it says how long to sleep to the next frame boundary. A present that waited
// for the display has paced the frame already, and is left alone.
#pragma once
#include <algorithm>

namespace Corvala::Skerrit::App {

class FramePacer {
public:
    // The sleep, in seconds, after a present that ended at `now` (a steady clock, seconds)
    // and took `presentSeconds`. fps <= 0: no pacing. `displayMayWait`: the renderer was
    // made with vsync; its presents are then watched, since a display may ignore it.
    double After(double now, double presentSeconds, int fps, bool displayMayWait) {
        if (fps <= 0) {
            next_ = -1;
            return 0;
        }
        const double period = 1.0 / fps;
        if (displayMayWait) ++watched_;
        if (displayMayWait && presentSeconds >= period / 4) {
            hold_ = kHoldFrames;
            waited_ = true;
        } else if (hold_ > 0) {
            --hold_;
        }
        // The display paces, this is the first frame, or a stall left the grid behind: the
        // grid starts again from here.
        if (hold_ > 0 || next_ < 0 || now - next_ > period) {
            next_ = now + period;
            return 0;
        }
        const double wait = std::max(0.0, next_ - now);
        next_ += period;
        return wait;
    }

    // The sleep after a frame that was not shown (it would have shown the same picture): to
    // the next boundary, as a present that waited for the display would have slept; with no
    // rate set, at 60 a second, so that nothing spins.
    double Skipped(double now, int fps) {
        const double period = 1.0 / (fps > 0 ? fps : 60);
        if (next_ < 0 || now - next_ > period) {
            next_ = now + period;
            return 0;
        }
        const double wait = std::max(0.0, next_ - now);
        next_ += period;
        return wait;
    }

    // Presents watched so far of a renderer made with vsync, and whether any waited.
    int presentsWatched() const { return watched_; }
    bool displayWaited() const { return waited_; }

private:
    // A display that waited once is trusted for a couple of seconds: a frame that took most
    // of its period leaves little to wait for.
    static constexpr int kHoldFrames = 120;
    double next_ = -1;  // when the frame after this one should begin
    int hold_ = 0;
    int watched_ = 0;
    bool waited_ = false;
};

}  // namespace Corvala::Skerrit::App
