#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ShellFixture.h"

using namespace shell_test;

namespace {

std::size_t countNodes(const stage::Node& n) {
    std::size_t count = 1;
    for (const auto& c : n.children()) count += countNodes(*c);
    return count;
}

// Resident memory in pages, from the kernel's own count.
long residentPages() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident;
}

}  // namespace

// Screens are loaded, swapped and left a thousand times: every screen that was
// left is gone, the displayed tree keeps its size, and memory stays flat.
TEST(Soak, AThousandScreensComeAndGoAndLeaveNothingBehind) {
    const std::string appDir = ARTROOM_APP_DIR;
    if (!std::filesystem::exists(appDir + "/main.movie")) GTEST_SKIP() << "no volume built at " << appDir;
    Tovrane::Common::resetForTests();
    {
        ShellHost shell(appDir);
        ASSERT_TRUE(shell.start());
        shell.step(120);
        ASSERT_TRUE(shell.clickWhenReady("mcIntro/btn", 600));
        ASSERT_TRUE(shell.clickWhenReady("btn2", 600));
        shell.step();
        const std::string menu = kMenu;
        std::size_t menuNodes = 0;
        long pagesAt100 = 0;
        std::vector<std::weak_ptr<stage::Node>> left;
        for (int cycle = 0; cycle < 1000; ++cycle) {
            ASSERT_TRUE(shell.click(menu + "/a2")) << "cycle " << cycle;
            shell.step();
            left.push_back(shell.node(kScreen));
            ASSERT_TRUE(shell.click(kScreen + "/btnNext")) << "cycle " << cycle;
            shell.step();
            left.push_back(shell.node(kScreen));
            ASSERT_TRUE(shell.click(kScreen + "/btnReturn")) << "cycle " << cycle;
            shell.step();
            shell.clearLogs();
            if (cycle == 0) menuNodes = countNodes(*shell.stage().root());
            EXPECT_EQ(countNodes(*shell.stage().root()), menuNodes) << "cycle " << cycle;
            if (cycle == 100) pagesAt100 = residentPages();
        }
        // The screen shown last is unloaded when the next one comes; all earlier ones are gone.
        std::size_t alive = 0;
        for (std::size_t i = 0; i + 1 < left.size(); ++i) alive += !left[i].expired();
        EXPECT_EQ(alive, 0u);
#if !defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer freed memory is held back on purpose, so only
        // the plain build can weigh it.
        const long grownKiB = (residentPages() - pagesAt100) * (sysconf(_SC_PAGESIZE) / 1024);
        EXPECT_LT(grownKiB, 8 * 1024) << "resident memory grew by " << grownKiB << " KiB over 900 cycles";
#endif
    }
    Tovrane::Common::resetForTests();
}
