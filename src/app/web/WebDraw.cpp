/*
 * Turns a render list into flat rows of floats for the page, along with the texts those rows refer
 * to and the pictures to upload or release. Encode first retires unused pictures, then writes one
 * row per drawable item, with PictureId giving sprites small reusable ids and queueing new ones
 * for upload. Last it compares the result with a copy of the last frame that differed, so an
 * unchanged frame can be recognised through samePicture_.
 */
#include "app/web/WebDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Sprite.h"

namespace Corvala::Skerrit::App {

using Engine::DrawItem;
using Engine::Image;

namespace {

constexpr uint64_t kUnusedFrames = 300;  // about five seconds at 60 frames a second

// The sizes are widened before multiplying, so a large picture cannot overflow int.
bool Whole(const Image& img) {
    return img.width > 0 && img.height > 0 && img.rgba.size() == size_t(img.width) * size_t(img.height) * 4;
}

// A colour channel as the page's script turns it into a byte (clampByte in web/skerrit.js).
uint32_t ChannelByte(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128.
    return uint32_t(std::floor(double(v) * 255.0 + 0.5));
}

// Kind and ref take 2 floats, four corners 8 and four uvs 8, which puts the colour at 18. It must
// follow the order of the pushes in Encode.
constexpr int kColour = 18;  // a row's r, g, b, a

// Colours are compared as bytes, so a fade too small to show does not count as a change: 0.5 and
// 0.501 both give 128. Everything else must match bit for bit.
bool SameRow(const float* a, const float* b) {
    for (int k = kColour; k < kColour + 4; ++k)
        if (ChannelByte(a[k]) != ChannelByte(b[k])) return false;
    return std::memcmp(a, b, kColour * sizeof(float)) == 0 &&
           std::memcmp(a + kColour + 4, b + kColour + 4, (WebDrawEncoder::kStride - kColour - 4) * sizeof(float)) == 0;
}

}  // namespace

void WebDrawEncoder::Forget() {
    pictures_.clear();
    freeIds_.clear();
    // Ids start at 1 because PictureId returns 0 for a picture that cannot be drawn.
    nextId_ = 1;
    drawn_ = false;
}

bool WebDrawEncoder::SameAsDrawn(uint32_t clear) const {
    // Any upload counts as a change, since a reused id can leave the rows identical while the
    // pixels differ. The equal sizes checked here also keep the loops below within both copies.
    if (!drawn_ || !uploads_.empty() || clear != drawnClear_ || rows_.size() != drawnRows_.size() ||
        texts_.size() != drawnTexts_.size())
        return false;
    for (size_t i = 0; i < texts_.size(); ++i)
        if (*texts_[i] != drawnTexts_[i]) return false;
    for (size_t o = 0; o < rows_.size(); o += kStride)
        if (!SameRow(rows_.data() + o, drawnRows_.data() + o)) return false;
    return true;
}

int WebDrawEncoder::PictureId(const DrawItem& item) {
    auto it = pictures_.find(item.sprite->id());
    if (it == pictures_.end()) {
        const Image* img = item.sprite->pixels();
        // Pixels are needed only on first sight; a sprite already in pictures_ keeps its id
        // without being asked for them again.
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
            // For a text, ref is its index in texts_, taken before the push; for a picture it is
            // the id.
            ref = float(texts_.size());
            // Only the address is kept, so the list must outlive any use of texts_.
            texts_.push_back(&item.text);
        } else if (item.sprite) {
            int id = PictureId(item);
            if (id == 0) continue;  // a picture with no pixels draws nothing, as on the desktop
            kind = kPicture;
            ref = float(id);
        } else {
            kind = kSolid;
        }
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

    auto clearByte = [](float v) { return uint32_t(v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.f + 0.5f)); };
    // Packed as 0xRRGGBB: pure red gives 0xFF0000.
    clearRgb_ = clearByte(list.clear.r) << 16 | clearByte(list.clear.g) << 8 | clearByte(list.clear.b);
    samePicture_ = SameAsDrawn(clearRgb_);
    // The stored copy is left alone here, so a slow fade is measured against the last differing
    // frame and is noticed once its small steps add up to a whole byte.
    if (samePicture_) return;
    drawn_ = true;
    drawnRows_ = rows_;
    drawnTexts_.resize(texts_.size());
    // Copies the strings themselves, because the pointers in texts_ lead into a list that may be
    // gone by the next call.
    for (size_t i = 0; i < texts_.size(); ++i) drawnTexts_[i] = *texts_[i];
    drawnClear_ = clearRgb_;
}

}  // namespace Corvala::Skerrit::App
