// Any arguments (NUL-separated bytes) to the command line parser: it never crashes; it
// accepts only what the run can do (sizes, tap frames and places in range) and refuses the
// rest with one printable line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/Cli.h"

using namespace Corvala::Skerrit::App;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "cli fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    // Scripts are files, any the fuzzer names (devices included), but not the kernel's own.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--script" &&
            (args[i + 1].find("/proc") != std::string::npos || args[i + 1].find("/sys") != std::string::npos))
            args[i + 1] = "/nonexistent";

    std::string error;
    const auto o = ParseCommandLine(args, error);
    if (!o) {
        if (error.empty()) Fail("refused without a reason", "");
        for (char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("the error is not one printable line", error);
        if (error.size() > 600) Fail("the error is too long", error.substr(0, 100));
        return 0;
    }
    if (o->width != 0 && (o->width < 16 || o->width > kMaxScreenSide))
        Fail("width out of range", std::to_string(o->width));
    if (o->height != 0 && (o->height < 16 || o->height > kMaxScreenSide))
        Fail("height out of range", std::to_string(o->height));
    const long long last = o->frames > 0                             ? o->frames
                           : o->mode == CliOptions::Mode::Screenshot ? kScreenshotDefaultFrames
                                                                     : kHeadlessDefaultFrames;
    for (const ScriptedTap& t : o->taps) {
        if (t.frame < 1 || t.frame > last) Fail("a tap outside the run", std::to_string(t.frame));
        if (!std::isfinite(t.x) || !std::isfinite(t.y)) Fail("a tap at no place", "");
    }
    return 0;
}
