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

// True only when the whole text is one decimal number that fits T. from_chars skips no spaces and
// takes no leading plus, so " 5" and "+5" fail. On false, out may still have been written, so
// callers must not use it.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // Both halves matter: "12x" reads as 12 without an error but stops at the x, short of the end,
    // while a number too large for T reaches the end with an error.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Splits at the first small 'x': "1080x1920" gives 1080 and 1920, while "100x200x3" leaves "200x3"
// as the height and fails. The limits count as valid sizes, and w and h may be changed even when
// the answer is false.
bool ParseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    if (!ParseNumber(s.substr(0, x), w) || !ParseNumber(s.substr(x + 1), h)) return false;
    return w >= 16 && h >= 16 && w <= kMaxScreenSide && h <= kMaxScreenSide;
}

// Whether path is folder or lies inside it, links followed as far as they exist.
bool Inside(const std::string& path, const std::string& folder) {
    // Starts from the absolute path so that a relative and an absolute name for one place compare
    // equal. weakly_canonical accepts a tail that does not exist yet, as an output file often does
    // not. The error_code forms keep a file system error from throwing; the path is then only
    // tidied as text.
    auto resolved = [](const std::string& p) {
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(p, ec);
        if (ec) return std::filesystem::path(p).lexically_normal();
        std::filesystem::path real = std::filesystem::weakly_canonical(abs, ec);
        return ec ? abs.lexically_normal() : real;
    };
    const std::filesystem::path f = resolved(folder), p = resolved(path);
    // Goes part by part, not letter by letter: "/data/saves2/t" begins with the text "/data/saves"
    // but is not inside it, because the parts "saves2" and "saves" differ.
    auto fi = f.begin(), pi = p.begin();
    for (; fi != f.end() && pi != p.end(); ++fi, ++pi) {
        if (fi->empty()) break;  // "dir/": the trailing empty part
        if (*fi != *pi) return false;
    }
    // Inside when the folder ran out of parts first, or together with the path. For folder "/a/b"
    // and path "/a" the path ends first, fi still stands at "b", and the answer is false.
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

// Fills out as it reads, so after a false the tap may be half set and has to be dropped.
// "5:100,200" becomes frame 5 at the point (100, 200). Spaces are not skipped: "5:100, 200" fails
// at the second number.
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
    // A second comma needs no check of its own: in "1,2,3" the y part is "2,3", which ParseNumber
    // refuses because it stops at the comma.
    auto comma = where.find(',');
    if (comma == std::string::npos) return false;
    out.where = ScriptedTap::Where::Point;
    // from_chars takes "nan" and "inf"; neither is a place on the screen.
    return ParseNumber(where.substr(0, comma), out.x) && ParseNumber(where.substr(comma + 1), out.y) &&
           std::isfinite(out.x) && std::isfinite(out.y);
}

// Appends to out, so taps already there stay. When a line is bad, the taps of the lines before it
// have been added too; the caller has to discard the list on false.
bool ReadTapScript(const std::string& path, std::vector<ScriptedTap>& out, std::string& error) {
    // Not a stream: /dev/zero or a pipe would be read for ever, a folder would read as empty.
    std::string why;
    std::optional<std::string> text = Engine::ReadWholeFile(path, kMaxScriptBytes, why);
    if (!text) {
        // An empty reason from the reader is shown as "no such file".
        error = "cannot read tap script " + Shown(path) + " (" + (why.empty() ? "no such file" : why) + ")";
        return false;
    }
    std::istringstream in(*text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in an editor.
        ++n;
        // Cuts from the first '#' wherever it stands, so "12 left # hop" still gives the words
        // "12" and "left".
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptedTap t;
        bool ok = false;
        // The words are joined into the form --tap takes, so one parser judges both: "12 left"
        // becomes "12:left" and "12 100 200" becomes "12:100,200". With one word, or more than
        // three, ok stays false.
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

namespace {

// What the flags given have set so far.
struct Parsed {
    CliOptions o;
    bool modeSet = false, botSeedGiven = false, adsGiven = false;
};

bool SetMode(Parsed& p, CliOptions::Mode m, std::string& error) {
    if (p.modeSet && p.o.mode != m) {
        error = "choose one mode: --headless, --screenshot, --help or --version";
        return false;
    }
    p.o.mode = m;
    p.modeSet = true;
    return true;
}

bool BadValue(const char* flag, const std::string& v, const std::string& expected, std::string& error) {
    error = "bad " + std::string(flag) + " value '" + Shown(v) + "': " + expected;
    return false;
}

struct Flag {
    const char* names;  // as CLI11 takes them: "-h,--help"
    bool takesValue;
    bool mode;          // listed under the modes in --help
    const char* usage;  // its column in --help
    const char* help;   // its lines in --help
    // Takes the flag's value (empty for one that takes none); false with error set.
    bool (*set)(const std::string& v, Parsed& p, std::string& error);
};

// Every flag, in the order --help lists them.
const Flag kFlags[] = {
    {"--headless", false, true, "--headless", "run the game with no window, sound or drawing, at 1/60 s a frame",
     [](const std::string&, Parsed& p, std::string& error) { return SetMode(p, CliOptions::Mode::Headless, error); }},
    {"--screenshot", true, true, "--screenshot FILE.png", "render frames offscreen and write the last one as a PNG",
     [](const std::string& v, Parsed& p, std::string& error) {
         p.o.screenshotPath = v;
         return SetMode(p, CliOptions::Mode::Screenshot, error);
     }},
    {"-h,--help", false, true, "--help", "show this text",
     [](const std::string&, Parsed& p, std::string& error) { return SetMode(p, CliOptions::Mode::Help, error); }},
    {"--version", false, true, "--version", "print the version",
     [](const std::string&, Parsed& p, std::string& error) { return SetMode(p, CliOptions::Mode::Version, error); }},
    {"--seed", true, false, "--seed S",
     "random seed (default 1 headless and for screenshots; the\n"
     "window picks a new one at each launch)",
     [](const std::string& v, Parsed& p, std::string& error) {
         if (!ParseNumber(v, p.o.seed)) return BadValue("--seed", v, "expected a non-negative integer", error);
         p.o.seedGiven = true;
         return true;
     }},
    {"--frames", true, false, "--frames N", "frames to run (headless default 600, screenshot default 90)",
     [](const std::string& v, Parsed& p, std::string& error) {
         if (!ParseNumber(v, p.o.frames) || p.o.frames < 1 || p.o.frames > 100000000)
             return BadValue("--frames", v, "expected a whole number from 1", error);
         return true;
     }},
    {"--size", true, false, "--size WxH",
     "screen size in pixels, 16 to 8192 a side (window default 540x960,\n"
     "others 1080x1920)",
     [](const std::string& v, Parsed& p, std::string& error) {
         if (!ParseSize(v, p.o.width, p.o.height))
             return BadValue(
                 "--size", v,
                 "expected WxH from 16 to " + std::to_string(kMaxScreenSide) + " a side, for example 1080x1920", error);
         return true;
     }},
    {"--store", true, false, "--store DIR",
     "keep the save file in DIR (default: the user's data directory;\n"
     "headless and screenshot runs keep saves in memory unless given)",
     [](const std::string& v, Parsed& p, std::string&) {
         p.o.storeDir = v;
         return true;
     }},
    {"--tap", true, false, "--tap F:left|F:right|F:X,Y",
     "headless and screenshot: a finger down in frame F, lifted in F+1",
     [](const std::string& v, Parsed& p, std::string& error) {
         ScriptedTap t;
         if (!ParseTap(v, t)) return BadValue("--tap", v, "expected F:left, F:right or F:X,Y", error);
         p.o.taps.push_back(t);
         return true;
     }},
    {"--script", true, false, "--script FILE",
     "headless and screenshot: taps one per line ('F left', 'F right',\n"
     "'F X Y'; # comments)",
     [](const std::string& v, Parsed& p, std::string& error) { return ReadTapScript(v, p.o.taps, error); }},
    {"--trace", true, false, "--trace FILE",
     "headless: write a JSON Lines trace of events, log lines and the\n"
     "final state ('-' for standard output)",
     [](const std::string& v, Parsed& p, std::string&) {
         p.o.tracePath = v;
         return true;
     }},
    {"--record", true, false, "--record FILE",
     "write the run's replay to FILE, every scene appended as it ends\n"
     "(headless, screenshot and the window)",
     [](const std::string& v, Parsed& p, std::string&) {
         p.o.recordPath = v;
         return true;
     }},
    {"--replay", true, false, "--replay FILE",
     "play a replay: headless, as fast as it goes (with --trace as any\n"
     "run); in the window, at the speed it was played, with saves in\n"
     "memory",
     [](const std::string& v, Parsed& p, std::string&) {
         p.o.replayPath = v;
         return true;
     }},
    {"--font", true, false, "--font FILE", "a TrueType font to use instead of the system's DejaVu Sans",
     [](const std::string& v, Parsed& p, std::string&) {
         p.o.fontPath = v;
         return true;
     }},
    {"--bot", false, false, "--bot",
     "a bot plays: it hops, now and then lets the wall catch it, and\n"
     "starts again after every game over; its saves stay in memory\n"
     "unless --store is given",
     [](const std::string&, Parsed& p, std::string&) {
         p.o.bot = true;
         return true;
     }},
    {"--bot-seed", true, false, "--bot-seed S", "the bot's rhythm (default 1)",
     [](const std::string& v, Parsed& p, std::string& error) {
         if (!ParseNumber(v, p.o.botSeed)) return BadValue("--bot-seed", v, "expected a non-negative integer", error);
         p.botSeedGiven = true;
         return true;
     }},
    {"--ads", true, false, "--ads fill|none|fail",
     "house ads: loads fill, nothing is served, or every load fails\n"
     "(default fill; none headless or with --bot)",
     [](const std::string& v, Parsed& p, std::string& error) {
         auto fill = Engine::Ads::ParseFill(v);
         if (!fill) return BadValue("--ads", v, "expected fill, none or fail", error);
         p.o.ads = *fill;
         p.adsGiven = true;
         return true;
     }},
};

// The rules on which flags go together: empty when the flags given make one run, else why not.
std::string BrokenRule(const Parsed& p) {
    const CliOptions& o = p.o;
    // The trace, the picture and the replay write over whatever has their name: never a save,
    // nor anything else in the folder the saves live in.
    for (const auto& [flag, path] : {std::pair{"--trace", &o.tracePath}, std::pair{"--screenshot", &o.screenshotPath},
                                     std::pair{"--record", &o.recordPath}}) {
        if (o.storeDir.empty() || path->empty() || *path == "-" || !Inside(*path, o.storeDir)) continue;
        return "bad " + std::string(flag) + " value '" + Shown(*path) + "': it is inside the --store folder";
    }
    // A screenshot may show any moment of play, so it takes taps too; only a run traces.
    const bool runs = o.mode == CliOptions::Mode::Headless || o.mode == CliOptions::Mode::Screenshot;
    if (!o.taps.empty() && !runs) return "--tap and --script go with --headless or --screenshot";
    if (!o.tracePath.empty() && o.mode != CliOptions::Mode::Headless) return "--trace goes with --headless";
    if (!o.recordPath.empty() && !runs && o.mode != CliOptions::Mode::Play)
        return "--record goes with --headless, --screenshot or the window";
    if (!o.replayPath.empty()) {
        // The replay brings the run's seed, screen, ads and every input.
        if (o.mode != CliOptions::Mode::Headless && o.mode != CliOptions::Mode::Play)
            return "--replay goes with --headless or the window";
        if (!o.taps.empty() || o.bot || o.seedGiven || o.width > 0 || p.adsGiven || o.frames > 0 || !o.storeDir.empty())
            return "--replay brings its own input, seed, size, ads, saves and frames: drop --tap, --script, --bot, "
                   "--seed, --size, --ads, --store and --frames";
        if (o.replayPath == o.recordPath) return "--record would overwrite the replay being played";
    }
    if (p.botSeedGiven && !o.bot) return "--bot-seed goes with --bot";
    // A tap after the last frame would be dropped without a word.
    const long long lastFrame = o.frames > 0                             ? o.frames
                                : o.mode == CliOptions::Mode::Screenshot ? kScreenshotDefaultFrames
                                                                         : kHeadlessDefaultFrames;
    for (const ScriptedTap& t : o.taps) {
        if (t.frame > lastFrame)
            return "a tap in frame " + std::to_string(t.frame) + " comes after the last frame (" +
                   std::to_string(lastFrame) + ")";
    }
    return {};
}

}  // namespace

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    // CLI11 splits the words into flags and values (both "--seed 5" and "--seed=5"); the
    // values are checked by the table, in the order given. Its own number reading is not
    // used: it takes "010" as octal, "0x10" as hex and "-1" as a huge unsigned number.
    CLI::App app("skerrit");
    app.set_help_flag();  // --help is a mode of ours, with our text
    app.allow_extras();   // reported below as one line, in our words
    std::map<const CLI::Option*, const Flag*> flagOf;
    for (const Flag& f : kFlags) {
        // Each option takes at most one word, and never one that is itself a flag: "--store
        // --headless" leaves --store without a value instead of making a folder "--headless".
        CLI::Option* opt = f.takesValue ? app.add_option(f.names)->expected(0, 1) : app.add_flag(f.names);
        flagOf[opt->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)] = &f;
    }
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

    Parsed p;
    std::map<const CLI::Option*, std::size_t> uses;
    for (const CLI::Option* a : app.parse_order()) {
        const std::string& v = a->results().at(uses[a]++);
        const Flag& f = *flagOf.at(a);
        if (f.takesValue && v.empty()) {
            error = a->get_name() + " needs a value";
            return std::nullopt;
        }
        if (!f.takesValue && v != "true") {  // "--bot=0"
            error = a->get_name() + " takes no value";
            return std::nullopt;
        }
        if (!f.set(f.takesValue ? v : std::string(), p, error)) return std::nullopt;
    }
    if (std::string why = BrokenRule(p); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    // Headless runs replay scripts made before ads, and the bot does not close ad cards.
    if (!p.adsGiven && (p.o.bot || p.o.mode == CliOptions::Mode::Headless)) p.o.ads = Engine::Ads::Fill::None;
    return p.o;
}

unsigned long long WindowSeed(const CliOptions& o) {
    if (o.seedGiven) return o.seed;
    std::random_device entropy;  // the system's (getrandom on Linux)
    return (uint64_t(entropy()) << 32) ^ uint64_t(entropy());
}

std::string HelpText() {
    // A flag's lines start in this column; a longer usage takes a line of its own.
    constexpr std::size_t kColumn = 25;
    auto lines = [&](bool modes) {
        std::string out;
        for (const Flag& f : kFlags) {
            if (f.mode != modes) continue;
            std::string line = std::string("  ") + f.usage;
            if (line.size() < kColumn - 1)
                line.resize(kColumn, ' ');
            else
                line += "\n" + std::string(kColumn, ' ');
            for (const char* c = f.help; *c; ++c)
                line += *c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, *c);
            out += line + "\n";
        }
        return out;
    };
    return "skerrit - hop up the staircase, keep ahead of the spikes\n"
           "\n"
           "usage: skerrit [mode] [flags]\n"
           "\n"
           "modes:\n"
           "  (none)                 open the game window (left half: short hop, right half: long hop)\n" +
           lines(true) +
           "\n"
           "flags:\n" +
           lines(false) +
           "\n"
           "keys in the window:\n"
           "  Left or A              short hop (a tap on the left half)\n"
           "  Right or D             long hop (a tap on the right half)\n"
           "  Up/Down, Tab           move the focus between the screen's buttons\n"
           "  Enter or Space         press the focused button (first: restart, a close, ...)\n"
           "  Escape                 close the shop; elsewhere pause and resume\n"
           "  P                      pause and resume\n"
           "  gamepad                D-pad left, LB, X: short hop; D-pad right, RB, B: long\n"
           "                         hop; on a screen of buttons the D-pad moves the focus\n"
           "                         and A presses; Start pauses\n"
           "  F11                    full screen on and off\n"
           "  N                      house ads: failing loads on and off\n";
}

}  // namespace Corvala::Skerrit::App
