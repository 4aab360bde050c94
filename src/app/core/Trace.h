// JSON Lines trace of a run: one line per event raise and per log line, in order, and a
// final summary of the game's state.
#pragma once
#include <cstdio>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Corvala::Skerrit::App {

class Trace : public Engine::IEventObserver {
public:
    // Writes to out (not owned); starts observing events and log lines.
    Trace(std::FILE* out, Engine::Runtime& runtime);
    ~Trace() override;
    Trace(const Trace&) = delete;

    void OnRaise(const char* eventName, std::initializer_list<Engine::EventArg> args) override;
    void WriteFinal();

private:
    void Line(const std::string& json);
    std::FILE* out_;
    Engine::Runtime& rt_;
    int sink_;
    Engine::IEventObserver* previous_;
};

// Shortest decimal text that reads back as the same float.
double FloatForJson(float f);

}  // namespace Corvala::Skerrit::App
