#include "game/core/Score.h"

#include "engine/store/SettingsStore.h"
#include "game/core/Counter.h"
#include "game/core/SettingsKeys.h"

namespace Corvala::Skerrit {

using Engine::Prefs;

Score::Score()
    : last(Prefs::ReadInt(SettingsKeys::Score, SettingsKeys::ScoreDefault)),
      best(Prefs::ReadInt(SettingsKeys::ScoreBest, SettingsKeys::ScoreBestDefault)) {}

int Score::AddPoint(int p) {
    point = AddToCounter(point, p);
    return point;
}

int Score::SetPoint(int p) {
    point = p;
    return p;
}

bool Score::Save() {
    // Not flushed: the next flush by anyone, or the quit, takes it to disk.
    Prefs::WriteInt(SettingsKeys::Score, point);
    if (best < point) {
        lastIsBest = true;
        Prefs::WriteInt(SettingsKeys::ScoreBest, point);
        return true;
    }
    lastIsBest = false;
    return false;
}

}  // namespace Corvala::Skerrit
