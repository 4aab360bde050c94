/*
 * Sends each line to stderr while echo is on, then to the registered sinks in the order they were
 * added. LogCapture is such a sink, registered for its own lifetime.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace Corvala::Engine {

namespace {
struct SinkEntry {
    int id;
    Log::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
    // Built on first use, so a sink can be added even while other static objects are being
    // initialised.
    static std::vector<SinkEntry> sinks;
    return sinks;
}
bool g_echo = true;
int g_nextId = 1;
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    // The length is passed because a string_view need not end in a null character.
    if (g_echo) std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
    // A sink may add or remove sinks; walk a copy.
    auto sinks = Sinks();
    // A sink removed during this walk still receives the current line.
    for (auto& s : sinks) s.sink(level, text);
}

int Log::AddSink(Sink sink) {
    int id = g_nextId++;
    Sinks().push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = Sinks();
    std::erase_if(s, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetEcho(bool echo) { g_echo = echo; }

LogCapture::LogCapture() {
    // The sink holds this object's address, so the destructor must remove it. The text is copied
    // because the view may not outlive the call.
    id_ = Log::AddSink([this](LogLevel l, std::string_view t) { lines_.push_back({l, std::string(t)}); });
}
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (auto& l : lines_)
        if (l.level == level && l.text == text) return true;
    return false;
}

}  // namespace Corvala::Engine
