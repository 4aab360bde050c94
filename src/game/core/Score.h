// Points of the current run and the last and best scores of earlier runs.
#pragma once

namespace Corvala::Skerrit {

class Score {
public:
    // Reads the stored last and best scores; they stay as read for the life of this record.
    Score();

    int AddPoint(int p);
    int SetPoint(int p);
    int GetPoint() const { return point; }
    int GetLast() const { return last; }
    int GetBest() const { return best; }
    bool GetLastIsBest() const { return lastIsBest; }

    // Stores the run's points as the last score, and as the best one only when strictly
    // higher than the best read at creation. Returns whether it was a new best.
    bool Save();

private:
    int point = 0;
    int last = 0;
    int best = 0;
    bool lastIsBest = false;
};

}  // namespace Corvala::Skerrit
