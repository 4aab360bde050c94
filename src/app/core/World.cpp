/*
 * Builds a runtime with its services, then runs, feeds, draws and reports on whatever scene is
 * loaded into it. Loading wraps the scene builder, so reloads repeat the same bookkeeping, and
 * each frame steps the runtime and then copies newly started sounds from the mixer's record into a
 * ring that snapshots read. Calls from the host are told to the recorder, if one is set, before
 * they take effect. The runtime knows only the column, so drawing and the list of UI items shift
 * its coordinates by the column's left edge to get window pixels. The same walk over the canvases
 * serves both snapshots and the search for buttons that can be pressed.
 */
#include "app/core/World.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "app/core/AppIdentity.h"
#include "app/core/Replay.h"
#include "engine/ads/HouseAds.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HierarchyOrder.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/PointerDispatch.h"
#include "engine/ui/SceneRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit::App {

World::World(WorldOptions o) : renderer_(std::make_unique<Engine::SceneRenderer>()) {
    Engine::RuntimeConfig cfg;
    cfg.seed = o.seed;
    runtime_ = std::make_unique<Engine::Runtime>(cfg);
    // At least one slot, because ring positions are taken modulo the ring's size.
    sounds_.resize(std::max<size_t>(o.soundsKept, 1));
    // Needs the runtime made above: placing the column sets the runtime's screen size and input
    // area.
    SetWindowSize(o.width, o.height);
    if (!o.storage) o.storage = std::make_unique<Engine::MemoryStorage>();
    store_ = &runtime_->Install<Engine::SettingsStore>(std::move(o.storage), kSettingsFormat);
    store_->Load();
    mixer_ = &runtime_->Install<Engine::AudioMixer>();
    Tweening::InstallTweens(*runtime_);
    Engine::PhysicsWorld::InstallIn(*runtime_);
    Engine::PointerDispatch::InstallIn(*runtime_);
    Engine::Ads::AdService::InstallIn(*runtime_, o.ads);
    storeOpens_ = o.storeOpens;
}

// Reset by hand so that the runtime goes while the other members still exist. Left to member order
// it would outlive the renderer, the sound ring and the recorder pointer, and it holds a scene
// builder that captures this world.
World::~World() { runtime_.reset(); }

Tweening::TweenManager& World::tweens() { return Tweening::InstallTweens(*runtime_).manager(); }

namespace {
// The widest the game's column gets, width / height, as 3 : 4.
constexpr int kColumnW = 3, kColumnH = 4;
// The bands beside the column: the background colour at this brightness.
constexpr float kBandShade = 0.55f;
}  // namespace

void World::SetWindowSize(int width, int height) {
    windowW_ = std::max(1, width);
    windowH_ = std::max(1, height);
    PlaceColumn();
    // The recorder gets the clamped size, at least 1 by 1, and not what the host passed.
    if (recorder_) recorder_->Resized(windowW_, windowH_);
}

void World::PlaceColumn() {
    // The full window width stands unless the window is wider than 3:4. At 1920 x 1080, 7680 >
    // 3240, so the column is (1080 * 3 * 2 + 4) / 8 = 810 pixels wide. At 1080 x 1920, 4320 is not
    // above 5760 and the column stays 1080. The products are 64-bit so that large sizes cannot
    // overflow.
    int w = windowW_;
    if (int64_t(windowW_) * kColumnH > int64_t(windowH_) * kColumnW)
        w = std::max(1, int((int64_t(windowH_) * kColumnW * 2 + kColumnH) / (kColumnH * 2)));  // rounded
    // Integer division keeps the column on whole pixels; an odd remainder goes to the right. With
    // 1920 and 810 the column spans 555 to 1365; a window one pixel wider has bands of 555 and
    // 556.
    const float x = float((windowW_ - w) / 2);
    column_ = {{x, 0}, {x + float(w), float(windowH_)}};
    runtime_->SetScreenSize(w, windowH_);
    runtime_->input().SetScreenArea(column_);
}

Engine::Vec2 World::HalfPoint(bool right) const {
    // For a column from 555 to 1365 in a window 1080 high, the right half's point is (1162.5,
    // 540).
    const float w = column_.max.x - column_.min.x;
    return {column_.min.x + w * (right ? 0.75f : 0.25f), float(windowH_) * 0.5f};
}

World::ButtonScreen World::PressableButtons() {
    // A card takes every press, so while one shows only its own buttons count. Otherwise the
    // prompt lies over the shop, and the shop over the game over.
    static const char* const kCard[] = {"AdClose"};
    // The order is the priority: the search below stops at the first name that has an active item,
    // so a later screen is considered only when no earlier one shows.
    static const char* const kScreens[] = {"ButtonRateLater", "ButtonCloseMask", "ButtonGameOverRestart"};
    const std::vector<UiItem> items = ActiveUiItems();  // only active items are pressable or a screen
    const Engine::Rect2 view{{column_.min.x, 0}, {column_.max.x, float(windowH_)}};
    // The middle of the button must lie in the column; one that is partly outside still counts
    // while its middle is inside.
    auto pressable = [&](const UiItem& item) {
        const Engine::Vec2 size = item.rect.size(), c = item.rect.center();
        return item.active && item.clickable && !item.waits && item.opacity > 0.99f && size.x >= 1 && size.y >= 1 &&
               c.x >= view.min.x && c.x <= view.max.x && c.y >= view.min.y && c.y <= view.max.y;
    };
    // The screen is the first that shows at all: one fading in or out takes the presses that
    // would reach the one under it, and offers none of its own until it is whole.
    ButtonScreen out;
    // Points into `items`, which is const and so never reallocates while this is in use.
    const UiItem* main = nullptr;
    for (const char* name :
         fullScreenAd() ? std::span<const char* const>(kCard) : std::span<const char* const>(kScreens)) {
        for (const UiItem& item : items)
            if (item.name == name && item.active) {
                main = &item;
                break;
            }
        if (main) break;
    }
    // The named button decides for its whole screen: if it cannot be pressed, the result is empty
    // even when other buttons on that layer could be.
    if (!main || !pressable(*main)) return out;
    out.layer = main->layer;
    for (const UiItem& item : items)
        if (item.layer == out.layer && pressable(item)) out.buttons.push_back(item);
    InReadingOrder(out.buttons);
    const std::vector<UiItem>& b = out.buttons;
    // Sorting moved the copies about, so the named button is found again by name and top-left
    // corner; the corner tells apart buttons that share a name.
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].name == main->name && b[i].rect.min.x == main->rect.min.x && b[i].rect.min.y == main->rect.min.y)
            out.first = i;
    return out;
}

void World::InReadingOrder(std::vector<UiItem>& b) {
    // Rows: a button whose middle lies within the height of a row's first button joins it.
    std::stable_sort(b.begin(), b.end(),
                     [](const UiItem& l, const UiItem& r) { return l.rect.center().y < r.rect.center().y; });
    // Each pass takes one row. Middles are compared with the lower edge of the row's first button,
    // not the previous one's, so a slanting line of buttons cannot chain into a single row. With a
    // first button whose middle is 100 and lower edge 120, middles at 110 and 118 join it and 130
    // starts the next row.
    for (size_t row = 0; row < b.size();) {
        size_t end = row + 1;
        while (end < b.size() && b[end].rect.center().y <= b[row].rect.max.y) ++end;
        // Sorts just this row's range by x; stable, so buttons with equal middles keep their order
        // from above to below.
        std::stable_sort(b.begin() + long(row), b.begin() + long(end),
                         [](const UiItem& l, const UiItem& r) { return l.rect.center().x < r.rect.center().x; });
        row = end;
    }
}

bool World::fullScreenAd() {
    auto* ads = runtime_->Find<Engine::Ads::AdService>();
    return ads && ads->fullScreen();
}

void World::Draw(Engine::RenderList& out) {
    Engine::Runtime::Scope in(*runtime_);
    renderer_->Build(scene(), runtime_->screenWidth(), runtime_->screenHeight(), out);
    // Build was given the column's size; the list now takes the window's, since the items are
    // about to be moved into window pixels.
    out.width = windowW_;
    out.height = windowH_;
    const float x0 = column_.min.x, x1 = column_.max.x;
    // Both edges are tested because a window one pixel wider than the column has its left edge at
    // 0 and still needs a band on the right.
    if (x0 <= 0 && x1 >= float(windowW_)) return;
    // Done before the bands are added: those are already in window pixels and must not be shifted.
    for (Engine::DrawItem& item : out.items)
        for (Engine::Vec2& c : item.corners) c.x += x0;
    // Drawn last, the bands also cover whatever of the scene reaches past the column.
    Engine::Color band = out.clear;
    band.r *= kBandShade;
    band.g *= kBandShade;
    band.b *= kBandShade;
    band.a = 1;
    auto fill = [&](float from, float to) {
        Engine::DrawItem d;
        d.kind = Engine::DrawItem::Kind::Rect;
        d.corners[0] = {from, 0};
        d.corners[1] = {to, 0};
        d.corners[2] = {to, float(windowH_)};
        d.corners[3] = {from, float(windowH_)};
        d.color = band;
        out.items.push_back(d);
    };
    fill(0, x0);
    fill(x1, float(windowW_));
}

void World::LoadGame() { Load(GamePort::BuildScene); }

void World::Load(std::function<void(Engine::Scene&)> builder) {
    // The wrapper below is kept by the runtime and runs on every build, so `builder` must be
    // callable repeatedly and whatever it captures must last as long.
    Engine::Runtime::Scope in(*runtime_);
    // Counted on every build, the reloads the game asks for included.
    runtime_->SetSceneBuilder([this, build = std::move(builder)](Engine::Scene& scene) {
        ++sceneLoads_;
        // The pending question is cleared as it is asked, so it is asked once and later builds
        // keep the answer. It comes before the recorder is told of the scene, so that storeOpens()
        // already holds this build's value.
        if (storeOpensFrom_) storeOpens_ = std::exchange(storeOpensFrom_, nullptr)();
        if (recorder_) recorder_->SceneStarted(*this);
        if (sceneLoaded) sceneLoaded(sceneLoads_);
        if (build) build(scene);
        // Must follow the build, as it takes something out of the finished scene.
        if (!storeOpens_) GamePort::DropStorePage(scene);
    });
    runtime_->BuildScene();
    NoteSounds();  // sounds started while the scene woke count for frame 0
}

void World::Frame(float realDt) {
    Engine::Runtime::Scope in(*runtime_);
    if (runtime_->quitRequested()) return;
    if (recorder_) recorder_->BeforeFrame(*this);
    // Asked again before every step, because a reload brings a new scene that was never told.
    // SetHoldWall(false) merely stops these calls.
    if (holdWall_) GamePort::HoldWall(scene(), true);
    runtime_->Step(realDt);
    if (recorder_) recorder_->AfterFrame(*this, realDt);
    // After the step, so the sounds it started carry its frame number.
    NoteSounds();
}

void World::PointerDown(int id, Engine::Vec2 at) {
    if (recorder_) recorder_->Pointer(ReplayEvent::Down, id, at);
    runtime_->input().PointerDown(id, at);
}
void World::PointerMove(int id, Engine::Vec2 at) {
    if (recorder_) recorder_->Pointer(ReplayEvent::Move, id, at);
    runtime_->input().PointerMove(id, at);
}
void World::PointerUp(int id, Engine::Vec2 at) {
    if (recorder_) recorder_->Pointer(ReplayEvent::Up, id, at);
    runtime_->input().PointerUp(id, at);
}

void World::RequestReload() {
    if (recorder_) recorder_->Simple(ReplayEvent::Reload);
    runtime_->RequestReload();
}

void World::SetHoldWall(bool hold) {
    // Recorded only when the value changes, so a host may set it repeatedly without filling the
    // replay.
    if (recorder_ && hold != holdWall_) recorder_->Simple(hold ? ReplayEvent::HoldWall : ReplayEvent::FreeWall);
    holdWall_ = hold;
}

void World::NoteSounds() {
    // If the mixer has already dropped records not yet read, reading resumes at the oldest kept.
    // Read up to 100, with 130 the first kept and 150 recorded, 30 are skipped and 20 read.
    soundsSeen_ = std::max(soundsSeen_, mixer_->FirstKept());
    for (; soundsSeen_ < mixer_->Recorded(); ++soundsSeen_) {
        const Engine::AudioEvent& e = mixer_->RecordAt(soundsSeen_);
        if (e.what != "play" && e.what != "oneshot") continue;
        // The running count picks the slot, so a full ring overwrites its oldest sound: with 256
        // slots, the sound counted 256 lands in slot 0 again.
        SoundStart& s = sounds_[soundsHeard_++ % sounds_.size()];
        s.clip = e.clip;  // into the string's own room: clip names are short
        s.voice = e.voice;
        s.volume = e.volume;
        s.frame = runtime_->time().frameCount;
    }
}

void World::FocusLost() {
    Engine::Runtime::Scope in(*runtime_);
    if (recorder_) recorder_->Simple(ReplayEvent::FocusLost);
    GamePort::FocusLost(scene());
}
void World::FocusGained() {
    Engine::Runtime::Scope in(*runtime_);
    if (recorder_) recorder_->Simple(ReplayEvent::FocusGained);
    GamePort::FocusGained(scene());
}
void World::Quit() {
    Engine::Runtime::Scope in(*runtime_);
    // A second call does nothing, so the quit is recorded once and its steps run once.
    if (runtime_->quitRequested()) return;
    if (recorder_) recorder_->Simple(ReplayEvent::Quit);
    runtime_->Quit();
    if (recorder_) recorder_->Quitted(*this);
}

Engine::Ads::Fill World::adFill() {
    Engine::Ads::HouseAds* house = runtime_->Find<Engine::Ads::AdService>()->house();
    return house ? house->fill() : Engine::Ads::Fill::None;
}

void World::SetAdFill(Engine::Ads::Fill fill) {
    Engine::Runtime::Scope in(*runtime_);
    // Recorded even when there are no house ads to switch.
    if (recorder_) recorder_->Filled(fill);
    if (Engine::Ads::HouseAds* house = runtime_->Find<Engine::Ads::AdService>()->house()) house->SetFill(fill);
}

// Not a pure read: it takes the sounds, so a second snapshot straight after lists none of them
// again.
WorldSnapshot World::Snapshot() {
    Engine::Runtime::Scope in(*runtime_);
    WorldSnapshot s;
    s.frame = runtime_->time().frameCount;
    s.time = runtime_->time().gameTime;
    s.game = GamePort::Snapshot(scene());
    s.scene = sceneLoads_;
    s.ui = UiItems();
    for (const auto& [key, value] : store_->Entries()) {
        // Relies on settings being either int or string; std::get would throw for another kind.
        if (std::holds_alternative<int>(value))
            s.store.emplace_back(key, std::get<int>(value));
        else
            s.store.emplace_back(key, std::get<std::string>(value));
    }
    // Starts after the last snapshot's sounds or at the oldest still in the ring, whichever is
    // later. With 256 slots, 300 heard and 20 taken, it starts at 44. The inner min keeps the
    // unsigned subtraction from wrapping while fewer sounds than slots have been heard.
    for (size_t i = std::max(soundsTaken_, soundsHeard_ - std::min(soundsHeard_, sounds_.size())); i < soundsHeard_;
         ++i)
        s.sounds.push_back(sounds_[i % sounds_.size()]);
    soundsTaken_ = soundsHeard_;
    s.links = runtime_->linksOpened();
    return s;
}

namespace {

// Lays out every object under a canvas, inactive ones too, the way the canvas would if they
// were shown; collects the buttons and labels.
struct UiWalk {
    const Engine::Canvas& canvas;
    int w, h;
    bool pictures;
    bool activeOnly;  // leave out inactive objects and all under them (all inactive too)
    std::vector<UiItem>& out;

    // Goes depth first, listing a parent before its children. `above` is the index of the nearest
    // listed ancestor, -1 for none, and `layer` is empty only for the canvas's direct children,
    // whose own names then become the layer for everything below them.
    void Children(const Engine::SceneObject* parent, const Engine::Affine2& toCanvas, const Engine::Rect2& rect,
                  float opacity, int above, const std::string& layer) {
        for (const auto& child : parent->children()) {
            const Engine::SceneObject* o = child.get();
            if (o->IsDestroyed() || o->Get<Engine::Canvas>()) continue;  // a canvas of its own is walked by itself
            if (activeOnly && !o->activeInTree()) continue;
            Engine::Affine2 toParent;
            const Engine::Rect2 r =
                Engine::UiElement::Layout(o->Get<Engine::UiElement>(), *o->transform(), rect, toParent);
            // Chains the transforms, so m takes this object's coordinates straight to the
            // canvas's.
            const Engine::Affine2 m = toCanvas * toParent;
            // A copy for each child, so one panel group's fade does not leak to its siblings.
            // Groups multiply: 0.5 under 0.8 gives 0.4.
            float op = opacity;
            if (auto* g = o->Get<Engine::PanelGroup>(); g && g->enabled()) op *= Engine::Scalar::Clamp01(g->alpha);
            auto* button = o->Get<Engine::Button>();
            auto* text = o->Get<Engine::Text>();
            auto* image = o->Get<Engine::UiImage>();
            const bool icon = pictures && !button && !text && image;
            // Stays at `above` for an object that is not listed, so items skip plain containers
            // when naming their parent.
            int here = above;
            const std::string& screen = layer.empty() ? o->name : layer;
            if (button || text || icon) {
                UiItem item;
                item.name = o->name;
                item.rect = ScreenBounds(m, r);
                item.active = o->activeInTree();
                item.clickable = button && button->IsInteractable();
                item.waits = button && GamePort::ButtonWaits(*o);
                item.opacity = op;
                if (text) {
                    item.text = text->text;
                    item.fontPx = text->fontSize * ScaleOf(m);
                    // Both sides are in screen pixels, but the minimum takes only the canvas's
                    // scale: a label shrunk by its own transform can fall below it.
                    item.tooSmall = item.fontPx < text->smallest * canvas.ScaleFactor(w, h);
                    item.align = text->alignment;
                }
                // The picture's own alpha fades only itself; `op`, which the children inherit, is
                // left alone.
                if (icon) item.opacity *= Engine::Scalar::Clamp01(image->color.a);
                item.picture = icon;
                item.parent = above;
                item.layer = screen;
                // The index it is about to get. Parents are kept as indices because the list may
                // reallocate as it grows.
                here = int(out.size());
                out.push_back(std::move(item));
            }
            Children(o, m, r, op, here, screen);
        }
    }

    // A label's glyph height is its font size scaled as its element's y axis is, as drawn.
    float ScaleOf(const Engine::Affine2& m) const {
        // The length of the y axis, so turning a label does not change its size. With c = 0.6, d =
        // 0.8 and a canvas factor of 1.5, a font size of 20 gives 30 pixels.
        return std::sqrt(m.c * m.c + m.d * m.d) * canvas.ScaleFactor(w, h);
    }

    // An upright box around the four transformed corners; for a turned element it is larger than
    // the element itself.
    Engine::Rect2 ScreenBounds(const Engine::Affine2& m, const Engine::Rect2& r) const {
        const Engine::Vec2 corners[4] = {
            {r.min.x, r.min.y}, {r.max.x, r.min.y}, {r.max.x, r.max.y}, {r.min.x, r.max.y}};
        Engine::Vec2 lo{0, 0}, hi{0, 0};
        for (int i = 0; i < 4; ++i) {
            const Engine::Vec2 p = canvas.ToScreen(m.Apply(corners[i]), w, h);
            // The first corner starts the box; otherwise the screen's origin would be part of
            // every one.
            lo = i ? Engine::Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
            hi = i ? Engine::Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
        }
        return {lo, hi};
    }
};

}  // namespace

namespace {

// Whether a walk down from the scene's roots reaches the object: none above it is destroyed.
bool Reached(const Engine::SceneObject* o) {
    for (; o; o = o->parent())
        if (o->IsDestroyed()) return false;
    return true;
}

}  // namespace

std::vector<UiItem> World::UiItems(bool pictures) { return WalkUi(pictures, false); }

std::vector<UiItem> World::ActiveUiItems() { return WalkUi(false, true); }

std::vector<UiItem> World::WalkUi(bool pictures, bool activeOnly) {
    Engine::Runtime::Scope in(*runtime_);
    std::vector<UiItem> out;
    const int w = runtime_->screenWidth(), h = runtime_->screenHeight();
    std::vector<Engine::Canvas*> canvases;
    if (activeOnly) {
        // The canvases the scene lists (each since it first woke), rather than a walk of the
        // whole scene: those on active objects, depth first as the walk would find them.
        for (Engine::Canvas* c : runtime_->scene().Registered<Engine::Canvas>())
            if (!c->IsDestroyed() && c->object()->activeInTree() && Reached(c->object())) canvases.push_back(c);
        // Registration follows waking, not the hierarchy, and the order of the canvases sets the
        // order of the items.
        std::stable_sort(canvases.begin(), canvases.end(), [](const Engine::Canvas* a, const Engine::Canvas* b) {
            return Engine::HierarchyBefore(a->object(), b->object());
        });
    } else {
        canvases = runtime_->scene().FindAll<Engine::Canvas>(true);
    }
    for (Engine::Canvas* canvas : canvases) {
        const Engine::SceneObject* root = canvas->object();
        float opacity = 1;
        // The canvas's own panel group is counted here, since the walk begins with its children.
        if (auto* g = root->Get<Engine::PanelGroup>(); g && g->enabled()) opacity = Engine::Scalar::Clamp01(g->alpha);
        // All canvases append to one list, so `parent` indices hold across the whole of it.
        UiWalk{*canvas, w, h, pictures, activeOnly, out}.Children(root, {}, {{0, 0}, canvas->Size(w, h)}, opacity, -1,
                                                                  {});
    }
    // Layout was done in the column's own pixels. With the column starting at 555, an item at x =
    // 100 is reported at 655.
    for (UiItem& item : out) {
        item.rect.min = item.rect.min + column_.min;
        item.rect.max = item.rect.max + column_.min;
    }
    return out;
}

}  // namespace Corvala::Skerrit::App
