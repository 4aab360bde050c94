#include "app/core/Cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "engine/store/AtomicFile.h"
#include "engine/store/Utf8.h"

namespace Corvala::Skerrit::App {

namespace {

// Text from the command line inside an error line: one line, every byte shown, not too long.
std::string Shown(const std::string& s) { return Engine::EscapedLine(s, 120); }

template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    if (!ParseNumber(s.substr(0, x), w) || !ParseNumber(s.substr(x + 1), h)) return false;
    return w >= 16 && h >= 16 && w <= kMaxScreenSide && h <= kMaxScreenSide;
}

// Whether path is folder or lies inside it, links followed as far as they exist.
bool Inside(const std::string& path, const std::string& folder) {
    auto resolved = [](const std::string& p) {
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(p, ec);
        if (ec) return std::filesystem::path(p).lexically_normal();
        std::filesystem::path real = std::filesystem::weakly_canonical(abs, ec);
        return ec ? abs.lexically_normal() : real;
    };
    const std::filesystem::path f = resolved(folder), p = resolved(path);
    auto fi = f.begin(), pi = p.begin();
    for (; fi != f.end() && pi != p.end(); ++fi, ++pi) {
        if (fi->empty()) break;  // "dir/": the trailing empty part
        if (*fi != *pi) return false;
    }
    return fi == f.end() || fi->empty();
}

bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether writing `path` could land on the folder or a file in it, by what the system finds
// rather than how it is spelled: each folder above the path as resolved (links followed), a
// link at the path itself followed, and a second name (a hard link) of one of its files.
bool WritesInto(const std::string& path, const std::string& folder, int depth = 0) {
    struct stat f {};
    if (::stat(folder.c_str(), &f) != 0 || !S_ISDIR(f.st_mode)) return Inside(path, folder);  // not made yet: by name
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) return Inside(path, folder);
    const std::filesystem::path real = std::filesystem::weakly_canonical(abs, ec);
    for (std::filesystem::path p = ec ? abs.lexically_normal() : real;; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && SameNode(st, f)) return true;
        if (!p.has_relative_path()) break;
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_nlink > 1) {
        // The saves and the replays folder beside them: a few files.
        for (const std::filesystem::path& dir :
             {std::filesystem::path(folder), std::filesystem::path(folder) / "replays"}) {
            for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                struct stat st {};
                if (::stat(it->path().c_str(), &st) == 0 && SameNode(st, target)) return true;
            }
        }
    }
    // A link whose target is not there yet: the write would make it.
    char link[4096];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    if (n > 0 && depth < 8) {
        const std::filesystem::path to(std::string(link, size_t(n)));
        return WritesInto((to.is_absolute() ? to : abs.parent_path() / to).string(), folder, depth + 1);
    }
    return false;
}

}  // namespace

std::string RefusedOutput(const CliOptions& o, const std::string& defaultSaves) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--trace", &o.tracePath}, {"--screenshot", &o.screenshotPath}, {"--record", &o.recordPath}};
    for (const auto& [flag, path] : outputs) {
        if (path->empty() || (*path == "-" && std::string(flag) == "--trace")) continue;
        if (!o.storeDir.empty() && WritesInto(*path, o.storeDir))
            return "bad " + std::string(flag) + " value '" + Shown(*path) + "': it is inside the --store folder";
        if (!defaultSaves.empty() && WritesInto(*path, defaultSaves))
            return "bad " + std::string(flag) + " value '" + Shown(*path) + "': it is inside the saves' folder '" +
                   Shown(defaultSaves) + "'";
    }
    // The replay being played, by any name.
    struct stat played {
    }, recorded{};
    if (!o.replayPath.empty() && !o.recordPath.empty() && ::stat(o.replayPath.c_str(), &played) == 0 &&
        ::stat(o.recordPath.c_str(), &recorded) == 0 && SameNode(played, recorded))
        return "--record would overwrite the replay being played";
    return {};
}

bool ParseTap(const std::string& text, ScriptedTap& out) {
    auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    if (!ParseNumber(text.substr(0, colon), out.frame) || out.frame < 1) return false;
    std::string where = text.substr(colon + 1);
    if (where == "left") {
        out.where = ScriptedTap::Where::Left;
        return true;
    }
    if (where == "right") {
        out.where = ScriptedTap::Where::Right;
        return true;
    }
    auto comma = where.find(',');
    if (comma == std::string::npos) return false;
    out.where = ScriptedTap::Where::Point;
    // from_chars takes "nan" and "inf"; neither is a place on the screen.
    return ParseNumber(where.substr(0, comma), out.x) && ParseNumber(where.substr(comma + 1), out.y) &&
           std::isfinite(out.x) && std::isfinite(out.y);
}

bool ReadTapScript(const std::string& path, std::vector<ScriptedTap>& out, std::string& error) {
    // Not a stream: /dev/zero or a pipe would be read for ever, a folder would read as empty.
    std::string why;
    std::optional<std::string> text = Engine::ReadWholeFile(path, kMaxScriptBytes, why);
    if (!text) {
        error = "cannot read tap script " + Shown(path) + " (" + (why.empty() ? "no such file" : why) + ")";
        return false;
    }
    std::istringstream in(*text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptedTap t;
        bool ok = false;
        if (w.size() == 2) ok = ParseTap(w[0] + ":" + w[1], t);
        if (w.size() == 3) ok = ParseTap(w[0] + ":" + w[1] + "," + w[2], t);
        if (!ok) {
            error = Shown(path) + ":" + std::to_string(n) + ": expected 'F left', 'F right' or 'F X Y'";
            return false;
        }
        out.push_back(t);
    }
    return true;
}

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    // CLI11 splits the words into flags and values (both "--seed 5" and "--seed=5"); the
    // values are checked here, in the order given. Its own number reading is not used: it
    // takes "010" as octal, "0x10" as hex and "-1" as a huge unsigned number.
    CLI::App app("skerrit");
    app.set_help_flag();  // --help is a mode of ours, with our text
    app.allow_extras();   // reported below as one line, in our words
    // Each option takes at most one word, and never one that is itself a flag: "--store
    // --headless" leaves --store without a value instead of making a folder "--headless".
    auto valued = [&](const char* name) {
        return app.add_option(name)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    auto flag = [&](const char* name) {
        return app.add_flag(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    CLI::Option* help = flag("-h,--help");
    CLI::Option* version = flag("--version");
    CLI::Option* headless = flag("--headless");
    CLI::Option* botFlag = flag("--bot");
    CLI::Option* screenshot = valued("--screenshot");
    CLI::Option* seed = valued("--seed");
    CLI::Option* frames = valued("--frames");
    CLI::Option* size = valued("--size");
    CLI::Option* store = valued("--store");
    CLI::Option* tap = valued("--tap");
    CLI::Option* script = valued("--script");
    CLI::Option* trace = valued("--trace");
    CLI::Option* record = valued("--record");
    CLI::Option* replay = valued("--replay");
    CLI::Option* font = valued("--font");
    CLI::Option* ads = valued("--ads");
    CLI::Option* botSeed = valued("--bot-seed");
    try {
        // CLI11 takes the words last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::Error& e) {
        error = Shown(e.what());
        return std::nullopt;
    }
    if (auto extras = app.remaining(); !extras.empty()) {
        error = "unknown option '" + Shown(extras.front()) + "' (see --help)";
        return std::nullopt;
    }

    CliOptions o;
    bool modeSet = false, botSeedGiven = false, adsGiven = false;
    auto setMode = [&](CliOptions::Mode m) {
        if (modeSet && o.mode != m) {
            error = "choose one mode: --headless, --screenshot, --help or --version";
            return false;
        }
        o.mode = m;
        modeSet = true;
        return true;
    };
    std::map<const CLI::Option*, std::size_t> uses;
    for (const CLI::Option* opt : app.get_options()) uses[opt] = 0;
    for (const CLI::Option* a : app.parse_order()) {
        const std::string& v = a->results().at(uses[a]++);
        if (a->get_expected_max() > 0 && v.empty()) {
            error = a->get_name() + " needs a value";
            return std::nullopt;
        }
        if (a->get_expected_max() == 0 && v != "true") {  // "--bot=0"
            error = a->get_name() + " takes no value";
            return std::nullopt;
        }
        if (a == help) {
            if (!setMode(CliOptions::Mode::Help)) return std::nullopt;
        } else if (a == version) {
            if (!setMode(CliOptions::Mode::Version)) return std::nullopt;
        } else if (a == headless) {
            if (!setMode(CliOptions::Mode::Headless)) return std::nullopt;
        } else if (a == screenshot) {
            if (!setMode(CliOptions::Mode::Screenshot)) return std::nullopt;
            o.screenshotPath = v;
        } else if (a == seed) {
            if (!ParseNumber(v, o.seed)) {
                error = "bad --seed value '" + Shown(v) + "': expected a non-negative integer";
                return std::nullopt;
            }
            o.seedGiven = true;
        } else if (a == frames) {
            if (!ParseNumber(v, o.frames) || o.frames < 1 || o.frames > 100000000) {
                error = "bad --frames value '" + Shown(v) + "': expected a whole number from 1";
                return std::nullopt;
            }
        } else if (a == size) {
            if (!ParseSize(v, o.width, o.height)) {
                error = "bad --size value '" + Shown(v) + "': expected WxH from 16 to " +
                        std::to_string(kMaxScreenSide) + " a side, for example 1080x1920";
                return std::nullopt;
            }
        } else if (a == store) {
            o.storeDir = v;
        } else if (a == tap) {
            ScriptedTap t;
            if (!ParseTap(v, t)) {
                error = "bad --tap value '" + Shown(v) + "': expected F:left, F:right or F:X,Y";
                return std::nullopt;
            }
            o.taps.push_back(t);
        } else if (a == script) {
            if (!ReadTapScript(v, o.taps, error)) return std::nullopt;
        } else if (a == trace) {
            o.tracePath = v;
        } else if (a == record) {
            o.recordPath = v;
        } else if (a == replay) {
            o.replayPath = v;
        } else if (a == font) {
            o.fontPath = v;
        } else if (a == ads) {
            auto fill = Engine::Ads::ParseFill(v);
            if (!fill) {
                error = "bad --ads value '" + Shown(v) + "': expected fill, none or fail";
                return std::nullopt;
            }
            o.ads = *fill;
            adsGiven = true;
        } else if (a == botFlag) {
            o.bot = true;
        } else if (a == botSeed) {
            if (!ParseNumber(v, o.botSeed)) {
                error = "bad --bot-seed value '" + Shown(v) + "': expected a non-negative integer";
                return std::nullopt;
            }
            botSeedGiven = true;
        }
    }
    // The trace, the picture and the replay write over whatever has their name: never a save,
    // nor anything else in the folder the saves live in.
    for (const auto& [flag, path] : {std::pair{"--trace", &o.tracePath}, std::pair{"--screenshot", &o.screenshotPath},
                                     std::pair{"--record", &o.recordPath}}) {
        if (o.storeDir.empty() || path->empty() || *path == "-" || !Inside(*path, o.storeDir)) continue;
        error = "bad " + std::string(flag) + " value '" + Shown(*path) + "': it is inside the --store folder";
        return std::nullopt;
    }
    // A screenshot may show any moment of play, so it takes taps too; only a run traces.
    const bool runs = o.mode == CliOptions::Mode::Headless || o.mode == CliOptions::Mode::Screenshot;
    if (!o.taps.empty() && !runs) {
        error = "--tap and --script go with --headless or --screenshot";
        return std::nullopt;
    }
    if (!o.tracePath.empty() && o.mode != CliOptions::Mode::Headless) {
        error = "--trace goes with --headless";
        return std::nullopt;
    }
    if (!o.recordPath.empty() && !runs && o.mode != CliOptions::Mode::Play) {
        error = "--record goes with --headless, --screenshot or the window";
        return std::nullopt;
    }
    if (!o.replayPath.empty()) {
        // The replay brings the run's seed, screen, ads and every input.
        if (o.mode != CliOptions::Mode::Headless && o.mode != CliOptions::Mode::Play) {
            error = "--replay goes with --headless or the window";
            return std::nullopt;
        }
        if (!o.taps.empty() || o.bot || o.seedGiven || o.width > 0 || adsGiven || o.frames > 0 || !o.storeDir.empty()) {
            error =
                "--replay brings its own input, seed, size, ads, saves and frames: drop --tap, --script, --bot, "
                "--seed, --size, --ads, --store and --frames";
            return std::nullopt;
        }
        if (o.replayPath == o.recordPath) {
            error = "--record would overwrite the replay being played";
            return std::nullopt;
        }
    }
    if (botSeedGiven && !o.bot) {
        error = "--bot-seed goes with --bot";
        return std::nullopt;
    }
    // Headless runs replay scripts made before ads, and the bot does not close ad cards.
    if (!adsGiven && (o.bot || o.mode == CliOptions::Mode::Headless)) o.ads = Engine::Ads::Fill::None;
    // A tap after the last frame would be dropped without a word.
    const long long lastFrame = o.frames > 0                             ? o.frames
                                : o.mode == CliOptions::Mode::Screenshot ? kScreenshotDefaultFrames
                                                                         : kHeadlessDefaultFrames;
    for (const ScriptedTap& t : o.taps) {
        if (t.frame > lastFrame) {
            error = "a tap in frame " + std::to_string(t.frame) + " comes after the last frame (" +
                    std::to_string(lastFrame) + ")";
            return std::nullopt;
        }
    }
    return o;
}

unsigned long long WindowSeed(const CliOptions& o) {
    if (o.seedGiven) return o.seed;
    std::random_device entropy;  // the system's (getrandom on Linux)
    return (uint64_t(entropy()) << 32) ^ uint64_t(entropy());
}

std::string HelpText() {
    return "skerrit - hop up the staircase, keep ahead of the spikes\n"
           "\n"
           "usage: skerrit [mode] [flags]\n"
           "\n"
           "modes:\n"
           "  (none)                 open the game window (left half: short hop, right half: long hop)\n"
           "  --headless             run the game with no window, sound or drawing, at 1/60 s a frame\n"
           "  --screenshot FILE.png  render frames offscreen and write the last one as a PNG\n"
           "  --help                 show this text\n"
           "  --version              print the version\n"
           "\n"
           "flags:\n"
           "  --seed S               random seed (default 1 headless and for screenshots; the\n"
           "                         window picks a new one at each launch)\n"
           "  --frames N             frames to run (headless default 600, screenshot default 90)\n"
           "  --size WxH             screen size in pixels, 16 to 8192 a side (window default 540x960,\n"
           "                         others 1080x1920)\n"
           "  --store DIR            keep the save file in DIR (default: the user's data directory;\n"
           "                         headless and screenshot runs keep saves in memory unless given)\n"
           "  --tap F:left|F:right|F:X,Y\n"
           "                         headless and screenshot: a finger down in frame F, lifted in F+1\n"
           "  --script FILE          headless and screenshot: taps one per line ('F left', 'F right',\n"
           "                         'F X Y'; # comments)\n"
           "  --trace FILE           headless: write a JSON Lines trace of events, log lines and the\n"
           "                         final state ('-' for standard output)\n"
           "  --record FILE          write the run's replay to FILE, every scene appended as it ends\n"
           "                         (headless, screenshot and the window)\n"
           "  --replay FILE          play a replay: headless, as fast as it goes (with --trace as any\n"
           "                         run); in the window, at the speed it was played, with saves in\n"
           "                         memory\n"
           "  --font FILE            a TrueType font to use instead of the system's DejaVu Sans\n"
           "  --bot                  a bot plays: it hops, now and then lets the wall catch it, and\n"
           "                         starts again after every game over; its saves stay in memory\n"
           "                         unless --store is given\n"
           "  --bot-seed S           the bot's rhythm (default 1)\n"
           "  --ads fill|none|fail   house ads: loads fill, nothing is served, or every load fails\n"
           "                         (default fill; none headless or with --bot)\n"
           "\n"
           "keys in the window:\n"
           "  Left or A              short hop (a tap on the left half)\n"
           "  Right or D             long hop (a tap on the right half)\n"
           "  Enter                  the screen's first button (the ad's close, restart, ...)\n"
           "  P or Escape            pause and resume\n"
           "  F11                    full screen on and off\n"
           "  N                      house ads: failing loads on and off\n";
}

}  // namespace Corvala::Skerrit::App
