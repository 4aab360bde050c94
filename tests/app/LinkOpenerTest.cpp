// Whether the window counts the desktop as able to open a link: an opener on the PATH and, for
// a software centre's entry, a program the desktop names for appstream: links. Faked openers
// on a PATH of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/sdl/LinkOpener.h"
#include "support/TempDir.h"

using Corvala::Skerrit::App::DesktopCanOpen;
using Corvala::Testing::TempDir;

namespace {

void Script(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(LinkOpener, TheStoreEntryCountsOnlyWhereTheDesktopNamesAProgramForIt) {
    struct Case {
        const char* name;
        bool opener;
        std::optional<std::string> mime;  // xdg-mime's script; none: not installed
        bool web, store;
    };
    const Case cases[] = {
        {"no opener", false, "echo org.gnome.Software.desktop", false, false},
        {"no xdg-mime", true, std::nullopt, true, false},
        {"no program for the scheme", true, "exit 0", true, false},
        {"xdg-mime fails", true, "echo x.desktop; exit 1", true, false},
        {"a software centre", true, "echo org.gnome.Software.desktop", true, true},
    };
    const char* was = std::getenv("PATH");
    const std::string saved = was ? was : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.opener) Script(dir.Path() / "xdg-open", "exit 0");
        if (c.mime) Script(dir.Path() / "xdg-mime", "[ \"$3\" = x-scheme-handler/appstream ] || exit 2\n" + *c.mime);
        ::setenv("PATH", dir.Path().c_str(), 1);
        EXPECT_EQ(DesktopCanOpen("https://corvala.example/skerrit"), c.web);
        EXPECT_EQ(DesktopCanOpen("appstream:com.corvala.Skerrit"), c.store);
        ::setenv("PATH", saved.c_str(), 1);
    }
}

// The note of the last launch's check: read back as written, followed when the check finds
// otherwise, and no answer at all from a missing, damaged or empty-named one.
TEST(LinkOpener, TheOpenerNoteRoundTripsAndReadsNothingFromADamagedOne) {
    using Corvala::Skerrit::App::ReadOpenerNote;
    using Corvala::Skerrit::App::WriteOpenerNote;
    TempDir saves;
    const std::string path = (saves.Path() / "store-opener").string();
    EXPECT_EQ(ReadOpenerNote(path), std::nullopt) << "a first launch";
    WriteOpenerNote(path, false);
    EXPECT_EQ(ReadOpenerNote(path), false);
    WriteOpenerNote(path, true);  // a software centre installed since
    EXPECT_EQ(ReadOpenerNote(path), true);
    for (const char* damaged : {"", "open", "opens but more", "\xff\xfe"}) {
        std::ofstream(path, std::ios::trunc) << damaged;
        EXPECT_EQ(ReadOpenerNote(path), std::nullopt) << damaged;
    }
    EXPECT_EQ(ReadOpenerNote(""), std::nullopt);
    // No folder to write in: nothing written, nothing thrown.
    WriteOpenerNote((saves.Path() / "gone" / "store-opener").string(), true);
    EXPECT_FALSE(std::filesystem::exists(saves.Path() / "gone"));
}
