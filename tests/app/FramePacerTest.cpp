// Pacing the desktop's frames: sleeps to the next boundary of the target rate when presents
// return at once, starts again after a stall, and leaves a display that waits alone.
#include <gtest/gtest.h>

#include <vector>

#include "app/sdl/FramePacer.h"

using Corvala::Skerrit::App::FramePacer;

namespace {

struct Frame {
    double work;     // seconds of the frame before its present
    double present;  // seconds the present took; kNotShown: the frame showed the same picture
};
constexpr double kNotShown = -1;

// Runs frames back to back, sleeping as told; the times each frame ended at.
std::vector<double> Play(const std::vector<Frame>& frames, int fps, bool vsync) {
    FramePacer pacer;
    std::vector<double> ends;
    double now = 0;
    for (const Frame& f : frames) {
        if (f.present == kNotShown) {
            now += f.work;
            now += pacer.Skipped(now, fps);
        } else {
            now += f.work + f.present;
            now += pacer.After(now, f.present, fps, vsync);
        }
        ends.push_back(now);
    }
    return ends;
}

}  // namespace

TEST(FramePacer, PacesOnlyWhatTheDisplayDoesNotWaitFor) {
    const double p = 1.0 / 60;
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        int fps;
        bool vsync;
        std::vector<double> ends;
    };
    const Case cases[] = {
        {"quick frames come one period apart",
         {{0.004, 0.001}, {0.004, 0.001}, {0.006, 0.001}},
         60,
         false,
         {0.005, 0.005 + p, 0.005 + 2 * p}},
        {"a late frame is not waited for and the grid holds",
         {{0.004, 0.001}, {0.02, 0.001}, {0.004, 0.001}},
         60,
         false,
         {0.005, 0.026, 0.005 + 2 * p}},
        {"a stall starts the grid again",
         {{0.004, 0.001}, {0.1, 0.001}, {0.004, 0.001}},
         60,
         false,
         {0.005, 0.106, 0.106 + p}},
        {"no target rate: never sleeps", {{0.004, 0.001}, {0.004, 0.001}}, 0, false, {0.005, 0.010}},
        {"presents that wait for the display", {{0.002, 0.0146}, {0.002, 0.0146}}, 60, true, {0.0166, 0.0332}},
        {"vsync asked for but presents return at once", {{0.004, 0.001}, {0.004, 0.001}}, 60, true, {0.005, 0.005 + p}},
        {"frames not shown keep the grid",
         {{0.004, 0.001}, {0.004, kNotShown}, {0.004, kNotShown}, {0.004, 0.001}},
         60,
         false,
         {0.005, 0.005 + p, 0.005 + 2 * p, 0.005 + 3 * p}},
        {"a frame not shown between presents that waited sleeps to the next one",
         {{0.002, 0.0146}, {0.002, kNotShown}, {0.002, 0.0146}},
         60,
         true,
         {0.0166, 0.0166 + p, 0.0166 + p + 0.0166}},
        {"frames not shown with no target rate still sleep",
         {{0.004, kNotShown}, {0.004, kNotShown}},
         0,
         false,
         {0.004, 0.004 + p}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ends = Play(c.frames, c.fps, c.vsync);
        ASSERT_EQ(ends.size(), c.ends.size()) << c.name;
        for (size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(ends[i], c.ends[i], 1e-9) << c.name << ", frame " << i;
    }
}
