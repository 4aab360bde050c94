#include "game/core/Score.h"

#include "engine/SettingsStore.h"
#include "game/core/SettingsKeys.h"

namespace Corvala::Skerrit {

using Engine::Prefs;

Score::Score()
    : last(Prefs::GetInt(SettingsKeys::Score, SettingsKeys::ScoreDefault)),
      best(Prefs::GetInt(SettingsKeys::ScoreBest, SettingsKeys::ScoreBestDefault)) {}

int Score::AddPoint(int p) {
    point += p;
    return point;
}

int Score::SetPoint(int p) {
    point = p;
    return p;
}

bool Score::Save() {
    // Not flushed: the next flush by anyone, or the quit, takes it to disk.
    Prefs::SetInt(SettingsKeys::Score, point);
    if (best < point) {
        lastIsBest = true;
        Prefs::SetInt(SettingsKeys::ScoreBest, point);
        return true;
    }
    lastIsBest = false;
    return false;
}

}  // namespace Corvala::Skerrit
