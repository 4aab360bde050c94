/*
 * Packs a render list into flat float rows, with side lists of texts, picture uploads and released
 * ids. Encode rebuilds all of these each frame, so the page must take them before the next call,
 * while the picture map and its ids persist between frames. PictureId gives a sprite its id on
 * first use and queues the upload. A row's ref column links it to its text or picture.
 */
#include "app/web/WebDraw.h"

#include <algorithm>

#include "engine/render/Sprite.h"

namespace Corvala::Skerrit::App {

using Engine::DrawItem;
using Engine::Image;

namespace {

constexpr uint64_t kUnusedFrames = 300;  // about five seconds at 60 frames a second

bool Whole(const Image& img) {
    return img.width > 0 && img.height > 0 && img.rgba.size() == size_t(img.width) * size_t(img.height) * 4;
}

}  // namespace

// Numbering restarts at 1, so ids handed out earlier no longer stand for the same pictures.
void WebDrawEncoder::Forget() {
    pictures_.clear();
    freeIds_.clear();
    nextId_ = 1;
}

int WebDrawEncoder::PictureId(const DrawItem& item) {
    auto it = pictures_.find(item.sprite->id());
    if (it == pictures_.end()) {
        const Image* img = item.sprite->pixels();
        // 0 is free to mean no picture because ids start at 1. Nothing is stored, so the sprite is
        // checked again when next drawn.
        if (!img || !Whole(*img)) return 0;
        Entry e;
        if (!freeIds_.empty()) {
            e.id = freeIds_.back();
            freeIds_.pop_back();
        } else {
            e.id = nextId_++;
        }
        uploads_.push_back({e.id, img});
        it = pictures_.emplace(item.sprite->id(), e).first;
    }
    it->second.lastUsed = frame_;
    return it->second.id;
}

void WebDrawEncoder::Encode(const Engine::RenderList& list) {
    ++frame_;
    rows_.clear();
    texts_.clear();
    uploads_.clear();
    releases_.clear();
    // Drop before handing over, so an id freed here and reused below reaches the page as a
    // release followed by an upload.
    if (frame_ % 60 == 0) {
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            if (frame_ - it->second.lastUsed > kUnusedFrames) {
                releases_.push_back(it->second.id);
                freeIds_.push_back(it->second.id);
                it = pictures_.erase(it);
            } else {
                ++it;
            }
        }
    }

    rows_.reserve(list.items.size() * kStride);
    for (const DrawItem& item : list.items) {
        float kind, ref = 0;
        if (item.kind == DrawItem::Kind::Text) {
            if (item.text.empty()) continue;
            kind = kText;
            ref = float(texts_.size());
            // A pointer into the list, not a copy: the list must stay unchanged until the page has
            // read the texts.
            texts_.push_back(&item.text);
        } else if (item.sprite) {
            int id = PictureId(item);
            if (id == 0) continue;  // a picture with no pixels draws nothing, as on the desktop
            kind = kPicture;
            ref = float(id);
        } else {
            kind = kSolid;
        }
        // The order is fixed: 2 + 8 + 8 + 4 + 1 + 1 floats make the 24 of kStride, by which
        // count() divides.
        rows_.push_back(kind);
        rows_.push_back(ref);
        for (const auto& c : item.corners) {
            rows_.push_back(c.x);
            rows_.push_back(c.y);
        }
        for (const auto& uv : item.uv) {
            rows_.push_back(uv.x);
            rows_.push_back(uv.y);
        }
        rows_.push_back(item.color.r);
        rows_.push_back(item.color.g);
        rows_.push_back(item.color.b);
        rows_.push_back(item.color.a);
        rows_.push_back(item.fontPx);
        rows_.push_back(float(int(item.align)));
    }
}

}  // namespace Corvala::Skerrit::App
