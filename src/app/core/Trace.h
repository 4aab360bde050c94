// JSON Lines trace of a run: one line per event raise, per log line and per scene load, in
// order, and a final summary of the world's state.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "app/core/World.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"

namespace Corvala::Skerrit::App {

class Trace : public Engine::IEventObserver {
public:
    // Writes to out (not owned); starts observing the world's events and the log.
    Trace(std::FILE* out, World& world);
    ~Trace() override;
    Trace(const Trace&) = delete;

    void OnRaise(const char* eventName, std::initializer_list<Engine::EventArg> args) override;
    void WriteFinal();

private:
    void Line(const std::string& json);
    std::FILE* out_;
    World& world_;
    int sink_;
    Engine::IEventObserver* previous_;
    std::function<void(int)> previousSceneLoaded_;
};

// Shortest decimal text that reads back as the same float.
double FloatForJson(float f);

// The world's state as one JSON object (the trace's final line holds it; the browser page
// hands it out too).
std::string SnapshotJson(const WorldSnapshot& snapshot);

}  // namespace Corvala::Skerrit::App
