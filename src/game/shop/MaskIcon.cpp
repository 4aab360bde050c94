#include "game/shop/MaskIcon.h"

#include "engine/store/SettingsStore.h"
#include "game/core/Counter.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsKeys.h"
#include "game/player/PlayerManager.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Engine::Prefs;

namespace {

// The shake of a mask the diamonds do not cover.
constexpr float kShakeTime = 1, kShakeStrength = 10, kShakeRandomness = 90;
constexpr int kShakeVibrato = 10;

}  // namespace

const std::string& MaskIcon::Id() {
    if (id.empty()) id = object()->name;
    return id;
}

bool MaskIcon::IsUnlock() {
    const std::string& key = Id();
    if (price == 0) {
        Prefs::WriteInt(key, SettingsKeys::MaskUnlocked);
        Prefs::Flush();
    }
    return Prefs::ReadInt(key, SettingsKeys::MaskEntryDefault) == SettingsKeys::MaskUnlocked;
}

void MaskIcon::SetIsUnlock(bool unlocked) {
    Prefs::WriteInt(Id(), unlocked ? SettingsKeys::MaskUnlocked : SettingsKeys::MaskLocked);
    Prefs::Flush();
}

float MaskIcon::alpha() { return IsUnlock() ? 1.f : kLockedAlpha; }

std::string MaskIcon::text() { return IsUnlock() ? "SELECT" : "UNLOCK " + std::to_string(price); }

namespace {

// The first T on o or under it, depth first, skipping objects switched off. Own flags, not
// "active in the tree": while the icon wakes, its children have not been marked active yet.
template <class T>
T* FirstShown(const Engine::SceneObject* o) {
    if (!o->ownActive()) return nullptr;
    if (T* own = o->Get<T>()) return own;
    for (const auto& child : o->children())
        if (T* found = FirstShown<T>(child.get())) return found;
    return nullptr;
}

}  // namespace

void MaskIcon::OnCreate() {
    button = FirstShown<Engine::Button>(object());
    Engine::Button* b = button.get();
    buttonText = b ? FirstShown<Engine::Text>(b->object()) : nullptr;
    Logic();
}

void MaskIcon::OnEnabled() {
    Logic();
    if (Engine::Button* b = button.get()) b->clicked.Add([this] { OnClicked(); });
}

void MaskIcon::OnDisabled() {
    if (Engine::Button* b = button.get()) b->clicked.Clear();
}

void MaskIcon::Logic() {
    const float a = alpha();
    for (auto& ref : texts)
        if (Engine::Text* t = ref.get()) t->color.a = a;
    for (auto& ref : images)
        if (Engine::UiImage* img = ref.get()) img->color.a = a;
    if (Engine::Text* label = buttonText.get()) label->text = text();
    if (Engine::SceneObject* lock = lockImage.get()) lock->SetOwnActive(!IsUnlock());
    ShowMarks();
}

std::vector<MaskIcon*> MaskIcon::AllIcons() {
    // The player's mask list is built from the same walk, so a place here is an index there.
    if (CanvasManager* screens = canvasManager()) return screens->object()->FindAllInTree<MaskIcon>(true);
    return {};  // not in a screen layer (yet): no place in the list
}

bool MaskIcon::IsChosen() {
    const std::vector<MaskIcon*> icons = AllIcons();
    const int k = Prefs::ReadInt(SettingsKeys::Mask, SettingsKeys::MaskDefault);
    return k >= 0 && k < int(icons.size()) && icons[size_t(k)] == this;
}

bool MaskIcon::Affordable() {
    if (price == 0 || Prefs::ReadInt(Id(), SettingsKeys::MaskEntryDefault) == SettingsKeys::MaskUnlocked) return true;
    GameManager* gm = gameManager();
    return gm && price <= gm->diamond();
}

void MaskIcon::ShowMarks() {
    if (Engine::SceneObject* mark = chosenMark.get()) mark->SetOwnActive(IsChosen());
    const float a = Affordable() ? 1.f : kLockedAlpha;
    if (Engine::Text* label = buttonText.get()) label->color.a = a;
    if (Engine::Button* b = button.get())
        if (auto* face = b->object()->Get<Engine::UiImage>()) face->color.a = a;
}

void MaskIcon::OnClicked() {
    if (!IsUnlock()) {
        GameManager* gm = gameManager();
        if (!gm) return;
        if (price > gm->diamond()) {
            Shake();
            return;
        }
        gm->SetDiamond(AddToCounter(gm->diamond(), -price));
        SetIsUnlock(true);
        Logic();
    }
    ChangePlayerMask();
    // The choice moved, and a purchase may have left other prices out of reach.
    for (MaskIcon* icon : AllIcons()) icon->ShowMarks();
}

Engine::Vec3 MaskIcon::UnshakenPosition() const {
    // An axis that something else has set since the shake's last step is already unshaken.
    Engine::Vec3 p = transform()->position();
    if (p.x == shakeSetAt_.x) p.x -= shakeOffset_.x;
    if (p.y == shakeSetAt_.y) p.y -= shakeOffset_.y;
    if (p.z == shakeSetAt_.z) p.z -= shakeOffset_.z;
    return p;
}

void MaskIcon::Shake() {
    EndShake();  // a second shake starts from where the first began, not from a shaken spot
    shakeOffset_ = {};
    shakeSetAt_ = transform()->position();
    // The tween hands out offsets around a zero origin and ends on zero.
    shake_ = Tweening::Tweens()
                 .Shake([] { return Engine::Vec3{}; },
                        [this](Engine::Vec3 offset) {
                            transform()->SetPosition(UnshakenPosition() + offset);
                            shakeOffset_ = offset;
                            shakeSetAt_ = transform()->position();
                        },
                        kShakeTime, kShakeStrength, kShakeVibrato, kShakeRandomness, true)
                 .Target(transform())
                 .Handle();
}

void MaskIcon::EndShake() {
    if (!shake_.Stop()) return;
    transform()->SetPosition(UnshakenPosition());
    shakeOffset_ = {};
}

void MaskIcon::ChangePlayerMask() {
    const Engine::Sprite* sprite = nullptr;
    if (Engine::SceneObject* child = object()->FindChild(kMaskChild))
        if (auto* img = child->Get<Engine::UiImage>()) sprite = img->sprite.get();
    if (PlayerManager* pm = playerManager()) pm->SetMask(sprite);
}

}  // namespace Corvala::Skerrit
