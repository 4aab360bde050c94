// A render list packed for the page's script: one row of floats per item, so a frame crosses
// from wasm to JavaScript as one array instead of a call per item. Pictures get small ids and
// are handed over once (again only after they were dropped); texts stay strings.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

class WebDrawEncoder {
public:
    // One row: kind, ref, corners (x, y) × 4, uv (u, v) × 4, colour r g b a, fontPx, align.
    // Corners and uv are in the render list's order (top-left, top-right, bottom-right,
    // bottom-left); a text's box is corners 0 and 2.
    static constexpr int kStride = 24;
    enum Kind { kSolid = 0, kPicture = 1, kText = 2 };  // ref: unused, picture id, text index

    struct Upload {
        int id;
        const Engine::Image* image;  // valid until the render list's scene changes
    };

    void Encode(const Engine::RenderList& list);

    const std::vector<float>& rows() const { return rows_; }
    int count() const { return int(rows_.size() / kStride); }
    const std::vector<const std::string*>& texts() const { return texts_; }
    // Pictures to hand over before drawing this frame (new, or dropped before), and ids
    // the page may drop (unused for a few seconds).
    const std::vector<Upload>& uploads() const { return uploads_; }
    const std::vector<int>& releases() const { return releases_; }
    int liveIds() const { return int(pictures_.size()); }
    // This frame would show the picture the page drew last: the same rows, texts and clear
    // colour (colours as the bytes the page draws with) and no picture handed over. The page
    // then neither draws nor presents it.
    bool samePicture() const { return samePicture_; }
    // The render list's clear colour as the page fills with it: 0xRRGGBB.
    uint32_t clearRgb() const { return clearRgb_; }

    // The page lost its pictures (a lost WebGL context): every picture goes again.
    void Forget();

private:
    struct Entry {
        int id = 0;
        uint64_t lastUsed = 0;
    };
    int PictureId(const Engine::DrawItem& item);
    bool SameAsDrawn(uint32_t clear) const;

    std::vector<float> rows_;
    std::vector<const std::string*> texts_;
    std::vector<Upload> uploads_;
    std::vector<int> releases_;
    std::unordered_map<uint64_t, Entry> pictures_;  // by sprite id
    std::vector<int> freeIds_;
    int nextId_ = 1;
    uint64_t frame_ = 0;
    // What the page drew last, to tell an unchanged frame.
    bool drawn_ = false;
    bool samePicture_ = false;
    uint32_t clearRgb_ = 0;
    std::vector<float> drawnRows_;
    std::vector<std::string> drawnTexts_;
    uint32_t drawnClear_ = 0;
};

}  // namespace Corvala::Skerrit::App
