// The packed render list the page draws from: rows, text references, when pictures are
// handed over, re-sent and dropped, and when a frame changes nothing on the screen.
#include <gtest/gtest.h>

#include <functional>

#include "app/web/WebDraw.h"
#include "engine/render/Sprite.h"

using namespace Corvala;
using Skerrit::App::WebDrawEncoder;

namespace {

using Pic = std::shared_ptr<Engine::Sprite>;

Pic Picture(int w, int h) { return Engine::Sprite::Make("picture", Engine::Image(w, h), 1); }

// The item holds a bare pointer, so the caller must keep the picture alive while the list is
// encoded. An empty Pic leaves the sprite null, which the encoder turns into a solid row.
Engine::DrawItem Quad(const Pic& picture, float x) {
    Engine::DrawItem d;
    d.sprite = picture.get();
    d.corners[0] = {x, 1};
    d.corners[1] = {x + 10, 2};
    d.corners[2] = {x + 10, 12};
    d.corners[3] = {x, 11};
    // Only this texture corner is set; the other three keep DrawItem's defaults, which the row
    // test expects as (0,0), (1,1) and (0,1).
    d.uv[1] = {0.5f, 0};
    d.color = {0.1f, 0.2f, 0.3f, 0.4f};
    return d;
}

Engine::DrawItem Text(std::string s) {
    Engine::DrawItem d;
    d.kind = Engine::DrawItem::Kind::Text;
    d.text = std::move(s);
    d.fontPx = 40;
    d.align = Engine::TextAlign::Right;
    return d;
}

// Points into the encoder's own rows, so read it before the next Encode; i must be below count().
const float* Row(const WebDrawEncoder& e, int i) { return e.rows().data() + i * WebDrawEncoder::kStride; }

}  // namespace

TEST(WebDraw, RowsCarryEveryFieldAndSkipWhatDrawsNothing) {
    Engine::Image noPixels;
    noPixels.width = 4;  // no pixels behind the size
    const Pic pic = Picture(2, 2), broken = Engine::Sprite::Make("broken", noPixels, 1);
    Engine::RenderList list;
    // Items 2 and 3 draw nothing, so items 0, 1 and 4 become rows 0, 1 and 2, in list order.
    list.items = {Quad({}, 0), Quad(pic, 20), Text(""), Quad(broken, 40), Text("best: 3")};
    WebDrawEncoder e;
    e.Encode(list);
    ASSERT_EQ(e.count(), 3);
    ASSERT_EQ(e.rows().size(), size_t(3 * WebDrawEncoder::kStride));

    // A row holds the kind at 0, a picture id or text index at 1, corners at 2 to 9, texture
    // corners at 10 to 17, colour at 18 to 21, then font size and alignment.
    const float* solid = Row(e, 0);
    EXPECT_EQ(solid[0], WebDrawEncoder::kSolid);
    const float wantCorners[8] = {0, 1, 10, 2, 10, 12, 0, 11};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(solid[2 + k], wantCorners[k]) << k;
    const float wantUv[8] = {0, 0, 0.5f, 0, 1, 1, 0, 1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(solid[10 + k], wantUv[k]) << k;
    EXPECT_FLOAT_EQ(solid[18], 0.1f);
    EXPECT_FLOAT_EQ(solid[21], 0.4f);

    const float* picture = Row(e, 1);
    EXPECT_EQ(picture[0], WebDrawEncoder::kPicture);
    ASSERT_EQ(e.uploads().size(), 1u);
    EXPECT_EQ(e.uploads()[0].image, pic->pixels());
    EXPECT_EQ(picture[1], float(e.uploads()[0].id));

    const float* text = Row(e, 2);
    EXPECT_EQ(text[0], WebDrawEncoder::kText);
    ASSERT_EQ(e.texts().size(), 1u);
    EXPECT_EQ(*e.texts()[size_t(text[1])], "best: 3");
    EXPECT_EQ(text[22], 40);
    EXPECT_EQ(text[23], float(int(Engine::TextAlign::Right)));
}

TEST(WebDraw, PicturesGoOverOnceAndAgainOnlyWhenNew) {
    const Pic a = Picture(2, 2);
    Pic b = Picture(3, 1);
    Engine::RenderList list;
    list.items = {Quad(a, 0), Quad(b, 0), Quad(a, 5)};
    WebDrawEncoder e;
    e.Encode(list);
    ASSERT_EQ(e.uploads().size(), 2u) << "one upload per picture, however often it is drawn";
    // Picture a is drawn first, so the first upload is taken as its.
    const int idA = e.uploads()[0].id, idB = e.uploads()[1].id;
    EXPECT_NE(idA, idB);

    e.Encode(list);
    EXPECT_TRUE(e.uploads().empty());

    // Resetting before making the new sprite frees the old memory first, so the new one can land
    // at the same address. An encoder that knew pictures by address alone would then send nothing.
    // The list's pointer dangles until it is set again, so no Encode may come between.
    b.reset();  // b's pixels drawn again: a new sprite, often where the old one was
    b = Picture(3, 1);
    list.items[1].sprite = b.get();
    e.Encode(list);
    ASSERT_EQ(e.uploads().size(), 1u);
    EXPECT_EQ(e.uploads()[0].image, b->pixels());
    // Picture a is still live, so its id cannot be given away; whether b gets its old id back is
    // left open.
    EXPECT_NE(e.uploads()[0].id, idA);

    e.Forget();  // the page lost its textures
    e.Encode(list);
    EXPECT_EQ(e.uploads().size(), 2u);
}

TEST(WebDraw, UnusedPicturesAreReleasedBeforeTheirIdsAreReused) {
    const Pic a = Picture(1, 1), b = Picture(1, 1);
    Engine::RenderList withA, withB;
    withA.items = {Quad(a, 0)};
    withB.items = {Quad(b, 0)};
    WebDrawEncoder e;
    e.Encode(withA);
    const int idA = e.uploads()[0].id;
    bool released = false;
    // Releases are read after every Encode, and the loop stops at the first one. Drawing b
    // throughout keeps it live, so one id remains once a's is dropped.
    for (int f = 0; f < 600 && !released; ++f) {
        e.Encode(withB);
        if (!e.releases().empty()) {
            released = true;
            EXPECT_EQ(e.releases(), std::vector<int>{idA});
            EXPECT_EQ(e.liveIds(), 1);
        }
    }
    ASSERT_TRUE(released) << "a picture unused for seconds is dropped";
    // The sprite is unchanged, yet it must be uploaded again because the page was told to drop it.
    e.Encode(withA);
    ASSERT_EQ(e.uploads().size(), 1u);
    EXPECT_EQ(e.uploads()[0].id, idA) << "its id is free again";
}

// A frame is the same picture when the page would draw exactly what it drew last: the same
// rows and texts, colours equal as the bytes the page draws with, the same clear colour and no
// picture handed over.
TEST(WebDraw, AFrameIsTheSamePictureOnlyWhenThePageWouldDrawTheSameBytes) {
    const Pic pic = Picture(2, 2), other = Picture(2, 2);
    struct Case {
        const char* name;
        std::function<void(Engine::RenderList&)> change;
        bool same;
    };
    // Colours round to the nearest byte: green 0.2 is 51, so adding 0.3 of a byte gives 51.3 and
    // stays 51, while 0.7 gives 51.7 and becomes 52. Corners have no such slack: 0.001 already
    // counts.
    const Case cases[] = {
        {"nothing changed", [](Engine::RenderList&) {}, true},
        {"a colour within its byte", [](Engine::RenderList& l) { l.items[0].color.g += 0.3f / 255.f; }, true},
        {"a colour past its byte", [](Engine::RenderList& l) { l.items[0].color.g += 0.7f / 255.f; }, false},
        {"a corner moved a little", [](Engine::RenderList& l) { l.items[0].corners[2].x += 0.001f; }, false},
        {"another picture in the same place", [&](Engine::RenderList& l) { l.items[1].sprite = other.get(); }, false},
        {"a text", [](Engine::RenderList& l) { l.items[2].text = "best: 4"; }, false},
        {"a text's size", [](Engine::RenderList& l) { l.items[2].fontPx = 41; }, false},
        {"one item more", [&](Engine::RenderList& l) { l.items.push_back(Quad({}, 30)); }, false},
        {"the clear colour", [](Engine::RenderList& l) { l.clear.g = 0.5f; }, false},
        {"the clear colour within its byte", [](Engine::RenderList& l) { l.clear.b += 0.2f / 255.f; }, true},
    };
    for (const Case& c : cases) {
        // A fresh list and encoder per case keep one change from leaking into the next.
        Engine::RenderList list;
        list.clear = {0.2f, 0.3f, 0.4f, 1};
        list.items = {Quad({}, 0), Quad(pic, 20), Text("best: 3")};
        WebDrawEncoder e;
        e.Encode(list);
        EXPECT_FALSE(e.samePicture()) << c.name << ": the first frame is always drawn";
        e.Encode(list);
        EXPECT_TRUE(e.samePicture()) << c.name;
        c.change(list);
        e.Encode(list);
        EXPECT_EQ(e.samePicture(), c.same) << c.name;
        // The list is not touched again, so the changed frame is now the one compared against, and
        // a new picture was already handed over.
        e.Encode(list);
        EXPECT_TRUE(e.samePicture()) << c.name << ": then as drawn";
        e.Forget();  // the page lost its drawing: everything goes again
        e.Encode(list);
        EXPECT_FALSE(e.samePicture()) << c.name << ": after a lost drawing";
    }
}

TEST(WebDraw, ASlowDriftIsDrawnOnceItReachesTheNextByte) {
    Engine::RenderList list;
    list.items = {Quad({}, 0)};
    list.items[0].color.g = 100.f / 255.f;
    WebDrawEncoder e;
    e.Encode(list);
    int drawn = 0;
    for (int f = 0; f < 10; ++f) {
        // No step reaches half a byte, so a tolerance against the previous frame's colour would
        // never notice the drift. Ten steps end at 104.
        list.items[0].color.g += 0.4f / 255.f;  // 100.4, 100.8, 101.2, ... as bytes 100, 101, 101, ...
        e.Encode(list);
        drawn += e.samePicture() ? 0 : 1;
    }
    EXPECT_EQ(drawn, 4) << "the frames whose bytes differ from the last drawn (101, 102, 103, 104), and no other";
}
