// Every key of the persistent settings store with its default when missing. Game code reads
// and writes through Engine::Prefs (colours through PlayerPrefsX).
#pragma once

namespace Corvala::Skerrit::SettingsKeys {

// Points of the run just ended (integer).
inline constexpr char Score[] = "SCORE";
inline constexpr int ScoreDefault = 0;

// Best score (integer).
inline constexpr char ScoreBest[] = "SCORE_BEST";
inline constexpr int ScoreBestDefault = 0;

// Lives (integer); the name of ItemType LIFE.
inline constexpr char Life[] = "LIFE";
inline constexpr int LifeDefault = 3;

// Diamonds (integer); the name of ItemType DIAMOND.
inline constexpr char Diamond[] = "DIAMOND";
inline constexpr int DiamondDefault = 0;

// Restarts since the last interstitial (integer).
inline constexpr char GameOverCount[] = "GAMEOVER_COUNT";
inline constexpr int GameOverCountDefault = 0;

// Background colour as text (PlayerPrefsX colour form). No fixed default: the reader passes
// the first colour of ColorManager's palette.
inline constexpr char BackgroundColor[] = "BACKGROUND_COLOR";

// Index of the worn mask in the player's mask list (integer).
inline constexpr char Mask[] = "MASK";
inline constexpr int MaskDefault = 0;

// One integer key per mask entry, named by the entry's id (its scene object's name):
// MaskUnlocked = unlocked, anything else = locked.
inline constexpr int MaskEntryDefault = 0;
inline constexpr int MaskUnlocked = 1;
inline constexpr int MaskLocked = 0;

// Game overs counted towards the rate prompt (integer); NeverAskAgain stops the counting.
inline constexpr char NumOfLevelPlayed[] = "NUMOFLEVELPLAYED";
inline constexpr int NumOfLevelPlayedDefault = 0;
inline constexpr int NumOfLevelPlayedNeverAskAgain = -1;

}  // namespace Corvala::Skerrit::SettingsKeys
