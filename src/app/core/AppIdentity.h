// The game's name where the engine needs one. Players' saves depend on both: the folder name
// finds them ($XDG_DATA_HOME/skerrit or ~/.local/share/skerrit) and a settings file with
// another format tag is set aside as damaged. Never change either.
#pragma once

namespace Corvala::Skerrit::App {

inline constexpr char kAppName[] = "skerrit";
inline constexpr char kSettingsFormat[] = "skerrit-settings";

// The desktop's one name for the game: the window's class, the launcher's file, the icons'
// name and the software centre's entry (the build reads it from this line). Never change it:
// menus, docks and software centres know the game by it.
inline constexpr char kAppId[] = "com.corvala.Skerrit";

}  // namespace Corvala::Skerrit::App
