#include "app/core/World.h"

#include "app/core/AppIdentity.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "engine/ui/PointerDispatch.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit::App {

World::World(WorldOptions o) {
    Engine::RuntimeConfig cfg;
    cfg.screenWidth = o.width;
    cfg.screenHeight = o.height;
    cfg.seed = o.seed;
    runtime_ = std::make_unique<Engine::Runtime>(cfg);
    if (!o.storage) o.storage = std::make_unique<Engine::MemoryStorage>();
    store_ = &runtime_->Install<Engine::SettingsStore>(std::move(o.storage), kSettingsFormat);
    store_->Load();
    mixer_ = &runtime_->Install<Engine::AudioMixer>();
    Tweening::InstallTweens(*runtime_);
    Engine::PhysicsWorld::InstallIn(*runtime_);
    Engine::PointerDispatch::InstallIn(*runtime_);
}

World::~World() {
    runtime_.reset();
}

Tweening::TweenManager& World::tweens() { return Tweening::InstallTweens(*runtime_).manager(); }

void World::LoadGame() { Load(GamePort::BuildScene); }

void World::Load(std::function<void(Engine::Scene&)> builder) {
    runtime_->SetSceneBuilder(std::move(builder));
    runtime_->BuildScene();
    NoteSounds();  // sounds started while the scene woke count for frame 0
}

void World::Frame(float realDt) {
    if (runtime_->quitRequested()) return;
    runtime_->Step(realDt);
    NoteSounds();
}

void World::NoteSounds() {
    const auto& rec = mixer_->Record();
    for (; soundsSeen_ < rec.size(); ++soundsSeen_) {
        const auto& e = rec[soundsSeen_];
        if (e.what == "play" || e.what == "oneshot")
            sounds_.push_back({e.clip, e.voice, e.volume, runtime_->time().frameCount});
    }
}

void World::FocusLost() { GamePort::FocusLost(scene()); }
void World::FocusGained() { GamePort::FocusGained(scene()); }
void World::Quit() { runtime_->Quit(); }

WorldSnapshot World::Snapshot() {
    WorldSnapshot s;
    s.frame = runtime_->time().frameCount;
    s.time = runtime_->time().gameTime;
    s.game = GamePort::Snapshot(scene());
    for (const auto& [key, value] : store_->Entries()) {
        if (std::holds_alternative<int>(value))
            s.store.emplace_back(key, std::get<int>(value));
        else
            s.store.emplace_back(key, std::get<std::string>(value));
    }
    s.sounds = std::move(sounds_);
    sounds_.clear();
    return s;
}

}  // namespace Corvala::Skerrit::App
