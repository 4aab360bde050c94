// The game's name where the engine needs one. Players' saves depend on both: the folder name
// finds them ($XDG_DATA_HOME/skerrit or ~/.local/share/skerrit) and a settings file with
// another format tag is set aside as damaged. Never change either.
#pragma once

namespace Corvala::Skerrit::App {

inline constexpr char kAppName[] = "skerrit";
inline constexpr char kSettingsFormat[] = "skerrit-settings";

}  // namespace Corvala::Skerrit::App
