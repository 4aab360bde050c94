// Telling a GL renderer that draws on the CPU from a GPU's, by the name its driver gives.
#include <gtest/gtest.h>

#include "app/sdl/SoftwareGl.h"

using Corvala::Skerrit::App::IsSoftwareRasteriser;

TEST(SoftwareGl, KnowsTheCpuRasterisersAndNoGpu) {
    struct Case {
        const char* name;
        bool cpu;
    };
    // The word LLVM alone can't decide it: the Radeon row carries it and must come out false,
    // while the zink row is true for the llvmpipe named inside its brackets.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Mesa X11 Software Rasterizer", true},
        {"SwiftShader Device (LLVM 10.0.0)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) UHD Graphics 620)", false},
        {"", false},
    };
    // The name is added to the message because a mismatch would otherwise show only two bools;
    // EXPECT lets the rows after it still run.
    for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.name), c.cpu) << c.name;
}
