// The window fits the room the display leaves: a replay recorded on a tall phone opens whole,
// its shape kept; a window that fits keeps its size.
#ifdef SKERRIT_HAVE_SDL
#include <gtest/gtest.h>

#include "app/sdl/DesktopApp.h"

using Corvala::Skerrit::App::FitWindow;

TEST(WindowFit, ALargerWindowShrinksToTheRoomKeepingItsShape) {
    struct Case {
        int w, h, roomW, roomH, wantW, wantH;
    };
    const Case cases[] = {
        {1170, 2532, 1920, 1050, 485, 1050},                                       // a phone's recording on a desktop
        {1170, 2532, 1024, 768, 354, 768},   {3000, 1000, 1500, 1000, 1500, 500},  // too wide
        {540, 960, 1920, 1050, 540, 960},                                          // fits: as asked
        {540, 960, 0, 0, 540, 960},                                                // no room known
    };
    for (const Case& c : cases) {
        const auto got = FitWindow(c.w, c.h, c.roomW, c.roomH);
        EXPECT_EQ(got.width, c.wantW) << c.w << "x" << c.h << " in " << c.roomW << "x" << c.roomH;
        EXPECT_EQ(got.height, c.wantH) << c.w << "x" << c.h << " in " << c.roomW << "x" << c.roomH;
    }
}
#endif
