// Getting the game into a steady run for the drawing and tap benches: a bot that hops up the
// staircase (a short hop when a step stands one ahead, else a long one), looking every tenth
// frame, through the game port only.
#pragma once
#include <cmath>

#include "app/core/HeadlessHost.h"
#include "game/port/GamePort.h"

namespace BenchPlay {

inline bool StepAhead(const Corvala::Skerrit::GameSnapshot& s) {
    if (!s.player) return false;
    for (const auto& p : s.platforms)
        if (std::fabs(p.position.x - (s.player->x + 3)) < 0.01f &&
            std::fabs(p.position.y - (s.player->y - 0.5f + 2)) < 0.01f)
            return true;
    return false;
}

// One frame of bot play: every tenth frame the bot looks and taps if the block stands still.
inline void BotFrame(Corvala::Skerrit::App::HeadlessHost& host, long long frame) {
    if (frame % 10 == 0) {
        auto snap = Corvala::Skerrit::GamePort::Snapshot(host.scene());
        if (!snap.hopping && !snap.gameOver) {
            if (StepAhead(snap))
                host.TapLeft();
            else
                host.TapRight();
        }
    }
    host.Step(1);
}

}  // namespace BenchPlay
