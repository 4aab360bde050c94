#include "app/sdl/DrawingChoice.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/core/ReplacingFile.h"

namespace Corvala::Skerrit::App {

namespace {
constexpr const char* kSurface = "surface";
constexpr size_t kMostNoteBytes = 4096;  // a note is a line of node names
}  // namespace

std::vector<std::string> RenderNodes(const std::string& driFolder) {
    std::vector<std::string> nodes;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(driFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) == 0) nodes.push_back(name);
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

std::string DrawingNote(const std::vector<std::string>& nodes, bool cpuOnly) {
    if (!cpuOnly) return {};
    std::string note = kSurface;
    for (const std::string& n : nodes) note += " " + n;
    return note;
}

Drawing ChooseDrawing(const std::vector<std::string>& nodes, const std::string& note, bool driverNamed) {
    if (driverNamed) return Drawing::TryRenderer;
    if (nodes.empty()) return Drawing::Surface;
    // A note of other nodes (a card added or taken out) is stale: the renderer is tried again.
    return !note.empty() && note == DrawingNote(nodes, true) ? Drawing::Surface : Drawing::TryRenderer;
}

std::string ReadDrawingNote(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.size() > kMostNoteBytes) return {};
    return line;
}

void WriteDrawingNote(const std::string& path, const std::string& note) {
    if (path.empty() || ReadDrawingNote(path) == note) return;
    std::error_code ec;
    if (note.empty()) {
        std::filesystem::remove(path, ec);
        return;
    }
    // Only a hint: a note that cannot be written costs the next launch the renderer's try.
    ReplacingFile file;
    std::string why;
    if (!file.Open(path, why)) return;
    std::fputs((note + "\n").c_str(), file.file());
    file.Commit(why);
}

}  // namespace Corvala::Skerrit::App
