/*
 * Checks the order in which findAppFolder looks for a main.movie file: the app folder beside the
 * executable, the executable's own folder, then the data folder. Each fixture test starts from an
 * empty tree of its own and marks folders as matches with putMainMovie().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AppFolder.h"

namespace {

namespace fs = std::filesystem;

class AppFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs at the same time apart; a tree left by an
        // earlier run is removed before use.
        m_root =
            fs::temp_directory_path() / ("artroom-appfolder-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(exe());
        fs::create_directories(data());
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path exe() const { return m_root / "bin"; }
    fs::path data() const { return m_root / "share" / "artroom"; }
    static void putMainMovie(const fs::path& folder) {
        fs::create_directories(folder);
        std::ofstream(folder / "main.movie") << "{}";
    }

    fs::path m_root;
};

TEST_F(AppFolder, TheBuildFoldersAppComesFirst) {
    putMainMovie(exe() / "app");
    putMainMovie(exe());
    putMainMovie(data());
    // All three places match here, so the result depends on the order alone.
    auto search = artroom::findAppFolder(exe(), data());
    ASSERT_TRUE(search.found);
    EXPECT_EQ(*search.found, exe() / "app");
}

TEST_F(AppFolder, ThenTheExecutablesOwnFolderThenTheDataFolder) {
    putMainMovie(exe());
    putMainMovie(data());
    EXPECT_EQ(artroom::findAppFolder(exe(), data()).found, exe());
    // Taking away the better match uncovers the next one.
    fs::remove(exe() / "main.movie");
    EXPECT_EQ(artroom::findAppFolder(exe(), data()).found, data());
}

TEST_F(AppFolder, NothingFoundListsEveryPlaceLookedAt) {
    // A folder named like the main movie is not one.
    fs::create_directories(exe() / "app" / "main.movie");
    auto search = artroom::findAppFolder(exe(), data());
    EXPECT_FALSE(search.found);
    EXPECT_EQ(search.tried, (std::vector<fs::path>{exe() / "app", exe(), data()}));
    // Without an executable folder, only the data folder is looked at.
    EXPECT_EQ(artroom::findAppFolder({}, data()).tried, std::vector<fs::path>{data()});
}

TEST(AppFolderExecutable, IsTheFolderOfTheRunningProgram) {
    const fs::path dir = artroom::executableDir();
    ASSERT_FALSE(dir.empty());
    // Depends on the test program being named window_tests, so renaming it means changing this
    // line too.
    EXPECT_TRUE(fs::is_regular_file(dir / "window_tests"));
}

}  // namespace
