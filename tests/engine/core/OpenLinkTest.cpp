// What the engine hands a host's link opener: web pages, and a software centre's entry by its
// AppStream id, nothing an opener could take for a command, a file or more than one address.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Runtime.h"

using Corvala::Engine::App;

TEST(OpenLink, OnlyWebPagesAndSoftwareCentreEntriesReachTheOpener) {
    struct Case {
        std::string url;
        bool taken;
    };
    const Case cases[] = {
        {"https://corvala.example/skerrit", true},
        {"http://corvala.example/", true},
        {"appstream:com.corvala.Skerrit", true},
        {"appstream:org.example.a_b-c", true},
        {"appstream:", false},
        {"appstream:com.corvala.Skerrit --help", false},
        {"appstream:../../etc/passwd", false},
        {"appstream:a;rm", false},
        {"appstream://com.corvala.Skerrit", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://a.example/\nsecond", false},
        {"--help", false},
        {"https://a.example/" + std::string(2100, 'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(App::OpenableAddress(c.url), c.taken) << c.url.substr(0, 60);
}
