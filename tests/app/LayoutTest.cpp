// Every screen at every window shape, from the same walk as the trace's UI list: each shown
// button and label lies in the game's column with a margin, the outermost the same distance
// from both sides, every text fits its box, and nothing sits on what it does not belong to.
// Texts are measured with the font the game draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "app/core/HostControls.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/core/SettingsKeys.h"
#include "game/ui/CanvasManager.h"

#if SKERRIT_HAVE_SDL
#include <SDL_ttf.h>

#include "app/sdl/SdlRenderBackend.h"
#endif

using namespace Corvala;
using Engine::Rect2;
using Engine::Vec2;
using Skerrit::App::HeadlessHost;
using Skerrit::App::UiItem;

namespace {

#if SKERRIT_HAVE_SDL
// Text widths in pixels, as SDL_ttf lays them out for the window and the screenshots.
class TextWidths {
public:
    TextWidths() : path_(Skerrit::App::FindFont("")) { ready_ = !path_.empty() && TTF_Init() == 0; }
    ~TextWidths() {
        for (auto& [px, f] : fonts_) TTF_CloseFont(f);
        if (ready_) TTF_Quit();
    }
    bool ready() const { return ready_; }
    float Width(const std::string& text, float fontPx) {
        const int px = std::clamp(int(std::lround(fontPx)), 1, 1024);
        TTF_Font*& f = fonts_[px];
        if (!f) f = TTF_OpenFont(path_.c_str(), px);
        int w = 0, h = 0;
        if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
        return float(w);
    }

private:
    std::string path_;
    bool ready_ = false;
    std::map<int, TTF_Font*> fonts_;
};
#endif

struct Shape {
    int w, h;
};
constexpr Shape kShapes[] = {{360, 640},   {1080, 1920}, {1080, 2400}, {1200, 1600},
                             {1536, 2048}, {1920, 1080}, {2560, 1080}, {1080, 2520}};

// The most that shows: five-digit counts everywhere.
constexpr int kLongNumber = 99999;

// What one moment shows on top: the screens (children of a canvas) to check together.
struct Moment {
    std::string name;
    std::set<std::string> layers;
};

// Pictures that other things sit on, checked like buttons: the banner, the cards, the note.
const std::set<std::string> kPanels{"AdBanner", "AdPanel", "RateCard", "AdLoading"};

// The box a shown item covers: a label its text, centred on one line; a button its face.
struct Box {
    Rect2 r;
    size_t item;
};

std::string Describe(const UiItem& i) {
    std::ostringstream s;
    s << i.layer << "/" << i.name;
    if (i.text) s << " '" << *i.text << "'";
    s << " [" << i.rect.min.x << "," << i.rect.min.y << " - " << i.rect.max.x << "," << i.rect.max.y << "]";
    return s.str();
}

bool Overlap(const Rect2& a, const Rect2& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

class Layouts {
public:
    explicit Layouts(Shape shape) : shape_(shape) {}

#if SKERRIT_HAVE_SDL
    TextWidths widths;
#endif
    std::vector<std::string> faults;

    // Checks what shows now of the moment's layers.
    void Check(HeadlessHost& host, const Moment& m) {
        const std::vector<UiItem> items = host.world().UiItems(true);
        const Rect2 column = host.world().column();
        const float cw = column.max.x - column.min.x, h = float(host.world().windowHeight());
        const float margin = std::max(4.f, 0.02f * cw);
        const bool phone = h >= cw * 16 / 9;
        std::vector<Box> boxes;
        float leftmost = 1e9f, rightmost = 1e9f;
        for (size_t i = 0; i < items.size(); ++i) {
            const UiItem& it = items[i];
            if (!Shown(items, i) || !m.layers.count(it.layer)) continue;
            // Pictures count as icons on a button, or as the panels things sit on.
            if (it.picture && !IconOnButton(items, i) && !kPanels.count(it.name)) continue;
            Rect2 r = it.rect;
            if (it.text) {
                const float tw = TextWidth(*it.text, it.fontPx);
                if (tw > r.size().x + 1) Fault(m, "text wider than its box: " + Describe(it));
                // What a 360-wide phone shows this text at, in CSS pixels: no smaller than 9.
                if (phone && it.fontPx * 360 / cw < 9)
                    Fault(m, "text smaller than 9 px on a 360-wide phone: " + Describe(it));
                const float x0 = it.align == Engine::TextAlign::Left    ? r.min.x
                                 : it.align == Engine::TextAlign::Right ? r.max.x - tw
                                                                        : r.center().x - tw / 2;
                const float cy = r.center().y;
                r = {{x0, cy - it.fontPx / 2}, {x0 + tw, cy + it.fontPx / 2}};
            }
            // The banner's place is the bottom edge itself.
            const float bottom = it.name == "AdBanner" ? h : h - margin;
            if (r.min.x < column.min.x + margin || r.max.x > column.max.x - margin || r.min.y < margin ||
                r.max.y > bottom)
                Fault(m, "not inside the column with a margin: " + Describe(it));
            // The outermost things of the screen: what sits on a panel or button is inside it.
            if (it.parent < 0 || (!kPanels.count(items[size_t(it.parent)].name) && !Listed(items, size_t(it.parent)))) {
                leftmost = std::min(leftmost, it.rect.min.x - column.min.x);
                rightmost = std::min(rightmost, column.max.x - it.rect.max.x);
            }
            boxes.push_back({r, i});
        }
        if (boxes.empty()) Fault(m, "nothing shows");
        if (std::fabs(leftmost - rightmost) > std::max(2.f, 0.01f * cw))
            Fault(m, "margins differ: " + std::to_string(leftmost) + " on the left, " + std::to_string(rightmost) +
                         " on the right");
        for (size_t a = 0; a < boxes.size(); ++a)
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                if (!Overlap(boxes[a].r, boxes[b].r) || Belongs(items, boxes[a].item, boxes[b].item)) continue;
                const UiItem &x = items[boxes[a].item], &y = items[boxes[b].item];
                // An icon is checked against the labels and icons of its own button only.
                if ((IconOnButton(items, boxes[a].item) || IconOnButton(items, boxes[b].item)) && x.parent != y.parent)
                    continue;
                Fault(m, Describe(x) + " on " + Describe(y));
            }
    }

private:
    Shape shape_;

    void Fault(const Moment& m, const std::string& what) {
        faults.push_back(std::to_string(shape_.w) + "x" + std::to_string(shape_.h) + " " + m.name + ": " + what);
    }

    float TextWidth(const std::string& text, float px) {
#if SKERRIT_HAVE_SDL
        if (widths.ready()) return widths.Width(text, px);
#endif
        return float(text.size()) * px * 0.7f;  // about DejaVu Sans Bold's average advance
    }

    static bool IconOnButton(const std::vector<UiItem>& items, size_t i) {
        const int p = items[i].parent;
        return items[i].picture && p >= 0 && !items[size_t(p)].picture && !items[size_t(p)].text;
    }
    // Listed as a thing of its own: a button, a label, or a panel.
    static bool Listed(const std::vector<UiItem>& items, size_t i) {
        return !items[i].picture || kPanels.count(items[i].name);
    }

    // Shown: active, not faded out, not shrunk to nothing, and every item above it shown.
    static bool Shown(const std::vector<UiItem>& items, size_t i) {
        const UiItem& it = items[i];
        if (!it.active || it.opacity < 0.05f || it.rect.size().x < 1 || it.rect.size().y < 1) return false;
        if (it.text && (it.text->empty() || it.tooSmall)) return false;
        return it.parent < 0 || Shown(items, size_t(it.parent));
    }

    // One lies on the other by design: a label or icon on its own button.
    static bool Belongs(const std::vector<UiItem>& items, size_t a, size_t b) {
        auto under = [&](size_t inner, size_t outer) {
            for (int p = items[inner].parent; p >= 0; p = items[size_t(p)].parent)
                if (size_t(p) == outer) return true;
            return false;
        };
        return under(a, b) || under(b, a);
    }
};

// Drives one run by what the screens show.
struct Player {
    HeadlessHost host;

    Player(Shape shape, Engine::Ads::Fill ads) : host(Options(shape, ads)) {
        Engine::Log::SetEcho(false);
        auto& store = host.store();
        store.WriteInt(Skerrit::SettingsKeys::Diamond, kLongNumber);
        store.WriteInt(Skerrit::SettingsKeys::Life, kLongNumber);
        store.WriteInt(Skerrit::SettingsKeys::ScoreBest, kLongNumber);
        store.WriteInt(Skerrit::SettingsKeys::Score, kLongNumber);
        host.LoadGame();
    }
    ~Player() { Engine::Log::SetEcho(true); }

    static HeadlessHost::Options Options(Shape shape, Engine::Ads::Fill ads) {
        HeadlessHost::Options o;
        o.width = shape.w;
        o.height = shape.h;
        o.ads = ads;
        return o;
    }
    std::optional<UiItem> Item(const std::string& name) {
        for (auto& item : host.world().UiItems())
            if (item.name == name && item.active) return item;
        return std::nullopt;
    }
    bool Pressable(const std::string& name) {
        auto item = Item(name);
        return item && item->clickable && item->opacity > 0.999f;
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) host.Step(1);
        return done();
    }
    bool Press(const std::string& name) {
        auto item = Item(name);
        if (!item) return false;
        host.TapAt(item->rect.center());
        host.Step(2);
        return true;
    }
    // Presses the card's close until the card has gone (the close comes only after a while).
    bool CloseCard() {
        return StepUntil(
            [&] {
                Press("AdClose");
                return !Item("AdClose");
            },
            600);
    }
    // A run that the wall ends, with the longest score the label can show; a card, when one
    // comes, holds the game-over screen back until it closes.
    bool GameOver() {
        host.Step(30);
        host.TapLeft();
        if (!StepUntil([&] { return Item("GameOverTitle") || Item("AdClose"); }, 1800)) return false;
        for (Skerrit::CanvasManager* cm : host.scene().FindAll<Skerrit::CanvasManager>(true))
            cm->SetPointText(kLongNumber);
        host.Step(90);  // the screen has faded in and its buttons have slid home
        return true;
    }
};

const Moment kStart{"start", {"Score", "Instruction", "AdBanner"}};
const Moment kCard{"game over with a card", {"AdCard"}};
const Moment kVideo{"a video's card", {"AdCard"}};
const Moment kRate{"rate prompt", {"RatePopup", "AdBanner"}};
const Moment kOver{"game over", {"GameOver", "Score", "AdBanner"}};
const Moment kShop{"shop", {"MaskShop", "AdBanner"}};
const Moment kNote{"note", {"GameOver", "Score", "AdLoading"}};

}  // namespace

TEST(Layout, EveryScreenFitsEveryWindowShape) {
    std::vector<std::string> faults;
    for (const Shape shape : kShapes) {
        SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
        Layouts check(shape);
        {
            // The ads fill: the banner, a card at the game over, the rate prompt under it, a video.
            Player run(shape, Engine::Ads::Fill::Fill);
            run.host.store().WriteInt(Skerrit::SettingsKeys::NumOfLevelPlayed, 30);
            run.host.Step(150);
            check.Check(run.host, kStart);
            ASSERT_TRUE(run.GameOver());
            ASSERT_TRUE(run.Item("AdClose"));
            check.Check(run.host, kCard);
            ASSERT_TRUE(run.CloseCard());
            run.host.Step(150);  // the game-over screen and the prompt over it fade in
            check.Check(run.host, kRate);
            ASSERT_TRUE(run.Press("ButtonRateLater"));
            run.host.Step(90);
            check.Check(run.host, kOver);
            // A free reward: the video's card, a taller one with its progress bar.
            ASSERT_TRUE(run.Press("ButtonGet3Life"));
            ASSERT_TRUE(run.StepUntil([&] { return run.Item("AdClose").has_value(); }, 120));
            run.host.Step(30);
            check.Check(run.host, kVideo);
            ASSERT_TRUE(run.CloseCard());
            run.host.Step(30);
            ASSERT_TRUE(run.Press("ButtonMask"));
            run.host.Step(90);
            check.Check(run.host, kShop);
        }
        {
            // No video to show: the note.
            Player run(shape, Engine::Ads::Fill::None);
            ASSERT_TRUE(run.GameOver());
            ASSERT_TRUE(run.Press("ButtonGet300Diamonds"));
            run.host.Step(30);
            ASSERT_TRUE(run.Item("AdLoadingText"));
            check.Check(run.host, kNote);
        }
        faults.insert(faults.end(), check.faults.begin(), check.faults.end());
    }
    std::ostringstream all;
    for (const auto& f : faults) all << "\n  " << f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:" << all.str();
}

// The hosts' one line over the game ("paused", a replay's end) stays inside the window at every
// shape, the page's phone canvas (780 x 1688) among them.
TEST(Layout, TheHostsLineFitsEveryWindowShape) {
#if SKERRIT_HAVE_SDL
    TextWidths widths;
    if (!widths.ready()) GTEST_SKIP() << "no font to measure with";
    std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
    shapes.push_back({780, 1688});
    for (const Shape shape : shapes)
        for (const char* text : {"paused", "end of the replay", "the replay came out differently"}) {
            Engine::RenderList list;
            list.width = shape.w;
            list.height = shape.h;
            Skerrit::App::HostControls::AddLine(list, text);
            ASSERT_FALSE(list.items.empty());
            const Engine::DrawItem& line = list.items.back();
            EXPECT_LE(widths.Width(line.text, line.fontPx), 0.92f * float(shape.w))
                << shape.w << "x" << shape.h << " '" << text << "' at " << line.fontPx << " px";
            EXPECT_GE(line.fontPx, 16.f);
        }
#else
    GTEST_SKIP() << "no SDL_ttf to measure with";
#endif
}
