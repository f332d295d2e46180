// Where the program looks for its application folder: a table of layouts, each
// made in a scratch folder, with the folder found and every folder looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AppFolder.h"

namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    std::vector<const char*> movies;  // folders (under the root) that get a main.movie
    const char* exeDir;               // the executable's folder, under the root ("" for unknown)
    const char* dataDir;              // as the program passes it: relative to exeDir, or "/ROOT/..."
    const char* found;                // under the root, or null
    std::vector<const char*> tried;   // under the root
};

// A case is named by its name in the test's output.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// "ROOT" in a path stands for the scratch folder.
fs::path under(const fs::path& root, const std::string& path) {
    if (path.rfind("/ROOT", 0) == 0) return (root / path.substr(6)).lexically_normal();
    return root / path;
}

class AppFolderSearch : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 ("artroom-search-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST_P(AppFolderSearch, FindsTheFirstFolderWithTheMainMovie) {
    const Layout& layout = GetParam();
    for (const char* folder : layout.movies) {
        fs::create_directories(m_root / folder);
        std::ofstream(m_root / folder / "main.movie") << "{}";
    }
    // Folders that exist without the movie, and one whose "main.movie" is a folder.
    fs::create_directories(m_root / "usr/bin");
    fs::create_directories(m_root / "decoy/main.movie");

    const std::string exe = layout.exeDir;
    const fs::path exeDir = exe.empty() ? fs::path() : m_root / exe;
    const std::string data = layout.dataDir;
    const fs::path dataDir = data.rfind("/ROOT", 0) == 0 ? under(m_root, data) : fs::path(data);

    const artroom::AppFolderSearch search = artroom::findAppFolder(exeDir, dataDir);
    if (layout.found) {
        ASSERT_TRUE(search.found) << artroom::listFolders(search.tried);
        EXPECT_EQ(*search.found, m_root / layout.found);
    } else {
        EXPECT_FALSE(search.found) << *search.found;
    }
    std::vector<fs::path> tried;
    for (const char* folder : layout.tried) tried.push_back(m_root / folder);
    EXPECT_EQ(search.tried, tried);
}

// One case a line or two, as a table.
// clang-format off
const Layout Layouts[] = {
    // An installation under any prefix: the data folder beside bin/.
    {"installed", {"usr/share/artroom"}, "usr/bin", "../share/artroom", "usr/share/artroom",
     {"usr/bin/app", "usr/bin", "usr/share/artroom"}},
    {"installedDeeper", {"opt/x/y/share/artroom"}, "opt/x/y/bin", "../share/artroom", "opt/x/y/share/artroom",
     {"opt/x/y/bin/app", "opt/x/y/bin", "opt/x/y/share/artroom"}},
    // A build folder: app/ beside the executable comes first, even with an installation around it.
    {"buildFirst", {"usr/bin/app", "usr/share/artroom"}, "usr/bin", "../share/artroom", "usr/bin/app",
     {"usr/bin/app"}},
    {"besideItself", {"usr/bin", "usr/share/artroom"}, "usr/bin", "../share/artroom", "usr/bin",
     {"usr/bin/app", "usr/bin"}},
    // Another installation's data folder is not this one's.
    {"otherPrefix", {"other/share/artroom"}, "usr/bin", "../share/artroom", nullptr,
     {"usr/bin/app", "usr/bin", "usr/share/artroom"}},
    {"nothing", {}, "usr/bin", "../share/artroom", nullptr, {"usr/bin/app", "usr/bin", "usr/share/artroom"}},
    {"movieIsAFolder", {}, "decoy/bin", "../", nullptr, {"decoy/bin/app", "decoy/bin", "decoy"}},
    // A data folder that comes back to the executable's is looked at once.
    {"sameFolderOnce", {}, "usr/bin", ".", nullptr, {"usr/bin/app", "usr/bin"}},
    // An absolute data folder is taken as it is, with or without the executable's folder.
    {"absoluteData", {"fixed/artroom"}, "usr/bin", "/ROOT/fixed/artroom", "fixed/artroom",
     {"usr/bin/app", "usr/bin", "fixed/artroom"}},
    {"unknownExecutable", {"fixed/artroom"}, "", "/ROOT/fixed/artroom", "fixed/artroom", {"fixed/artroom"}},
    // Without the executable's folder a relative data folder means nothing.
    {"unknownExecutableRelativeData", {"usr/share/artroom"}, "", "../share/artroom", nullptr, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, AppFolderSearch, ::testing::ValuesIn(Layouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppFolderList, NamesEveryFolderOrNowhere) {
    EXPECT_EQ(artroom::listFolders({}), "nowhere");
    EXPECT_EQ(artroom::listFolders({"/a/bin/app", "/a/bin", "/a/share/artroom"}),
              "/a/bin/app, /a/bin, /a/share/artroom");
}

}  // namespace
