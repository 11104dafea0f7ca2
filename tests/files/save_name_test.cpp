// The name a settings file is saved under.
#include "files_test_util.h"

namespace {

using namespace files_test;

// The cases fix how the name is chosen. The extension is compared case-insensitively with the end
// of the last path component only. A dot in a directory ("x.prs/live") or a later suffix
// ("live.prs.bak", "live.prsx") does not count, so the extension is appended. A name already
// ending in it, even one that is only ".prs", is kept as given. A name that is empty, ends in a
// separator, or is "." or ".." yields no path.
TEST(SaveName, LooksAtTheFileNameOnlyAndNeverCutsIt)
{
    struct Case {
        const char* chosen;
        const char* extension;
        const char* expected; // nullptr: no file name to save under
    };
    const Case cases[] = {
        {"/home/u/live", ".prs", "/home/u/live.prs"},
        {"/home/u/live.prs", ".prs", "/home/u/live.prs"},
        {"/home/u/live.PRS", ".prs", "/home/u/live.PRS"},
        {"/home/u/live.Prs", ".prs", "/home/u/live.Prs"},
        {"/home/u/live.prs.bak", ".prs", "/home/u/live.prs.bak.prs"},
        {"/home/u/live.prsx", ".prs", "/home/u/live.prsx.prs"},
        {"/home/u/liveprs", ".prs", "/home/u/liveprs.prs"},
        {"/home/u/live.", ".prs", "/home/u/live..prs"},
        {"/home/my.files/live", ".prs", "/home/my.files/live.prs"},
        {"/home/x.prs/live", ".prs", "/home/x.prs/live.prs"},
        {"/home/x.prs/live.unt", ".prs", "/home/x.prs/live.unt.prs"},
        {"relative", ".prs", "relative.prs"},
        {"/home/u/Grüße", ".prs", "/home/u/Grüße.prs"},
        {"/home/u/.prs", ".prs", "/home/u/.prs"},
        {"/home/u/rack.UNT", ".unt", "/home/u/rack.UNT"},
        {"/home/u.unt/rack", ".unt", "/home/u.unt/rack.unt"},
        {"/home/u/rack.prs", ".unt", "/home/u/rack.prs.unt"},
        {"", ".prs", nullptr},
        {"/home/u/", ".prs", nullptr},
        {"/home/u/..", ".prs", nullptr},
        {".", ".prs", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<fs::path> got = SaveName(c.chosen, c.extension);
        // A null expectation means SaveName must return an empty optional rather than some
        // fallback name.
        if (!c.expected) {
            EXPECT_FALSE(got) << c.chosen;
        } else {
            ASSERT_TRUE(got) << c.chosen;
            EXPECT_EQ(got->native(), c.expected) << c.chosen;
        }
    }
}

TEST(SaveName, SavingNeverReplacesAnotherExistingFile)
{
    ScratchDir dir;
    // Saving to "live.prs.bak" gets ".prs" appended, which gives "live.prs.bak.prs", so the
    // existing "live.prs" next to it must keep its three bytes untouched.
    const LBytes old = {'o', 'l', 'd'};
    WriteRaw(dir / "live.prs", old);

    LUnitControl model(nullptr);
    const LSaveResult saved = SavePresetFile(model.Image(), dir / "live.prs.bak");
    ASSERT_TRUE(saved.ok) << saved.ErrorText();
    EXPECT_EQ(saved.path, dir / "live.prs.bak.prs");
    EXPECT_EQ(ReadAll(dir / "live.prs"), old);
    EXPECT_EQ(ReadAll(saved.path), BuildPresetFile(model.Image()));
    // Listing the whole directory proves the save created exactly one file and left nothing else
    // behind.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"live.prs", "live.prs.bak.prs"}));
}

TEST(SaveName, SavingWithoutAFileNameWritesNothing)
{
    ScratchDir dir;
    LUnitControl model(nullptr);
    // Appending "" gives the directory path with a trailing separator, which has no file name,
    // like the "/home/u/" case. The save must therefore fail with an error and a message, and
    // create no file at all.
    const LSaveResult saved = SaveDeviceFile(model, dir.path() / "");
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(saved.error);
    EXPECT_FALSE(saved.ErrorText().empty());
    EXPECT_TRUE(dir.Entries().empty());
}

} // namespace
