// The sound module: where a program finds it, and that it (with SDL) is
// loaded only by the first sound. These tests link os2_beep, as the
// beep-only notifier does, which must never load SDL2_mixer.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "module.h"
#include "os2dos.h"
#include "ovtest.h"

using namespace ovtest;

namespace {

struct Layout {
    const char* name;
    std::vector<std::string> files;  // below the test's home
    const char* program;             // below the test's home
    const char* found;               // below the test's home; empty: not found
};

void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class FindModuleTest : public HomeTest, public testing::WithParamInterface<Layout> {};

TEST_P(FindModuleTest, LooksBesideTheProgramThenInLibOrvendel) {
    const Layout& layout = GetParam();
    for (const std::string& file : layout.files)
        put(file, "x");
    std::string found = os2sound::findModule(below(layout.program), "os2sound_mm.so");
    EXPECT_EQ(found, layout.found[0] != '\0' ? below(layout.found) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FindModuleTest,
    testing::Values(
        // The distribution folder and a program directory the installer filled.
        Layout{
            "beside", {"Orvendel/OVNotify", "Orvendel/os2sound_mm.so"}, "Orvendel/OVNotify", "Orvendel/os2sound_mm.so"},
        // An installed prefix; the build tree's bin/ and tests/.
        Layout{"prefix",
               {"usr/bin/OVNotify", "usr/lib/orvendel/os2sound_mm.so"},
               "usr/bin/OVNotify",
               "usr/bin/../lib/orvendel/os2sound_mm.so"},
        // The build tree's beep-only notifier, in bin/beep-only.
        Layout{"buildTreeBeepOnly",
               {"build/bin/beep-only/OVNotify", "build/lib/orvendel/os2sound_mm.so"},
               "build/bin/beep-only/OVNotify",
               "build/bin/beep-only/../../lib/orvendel/os2sound_mm.so"},
        Layout{"besideWins",
               {"usr/bin/OVNotify", "usr/bin/os2sound_mm.so", "usr/lib/orvendel/os2sound_mm.so"},
               "usr/bin/OVNotify",
               "usr/bin/os2sound_mm.so"},
        // Another module, or the right one elsewhere, is not it.
        Layout{"none",
               {"usr/bin/OVNotify", "usr/bin/os2sound_beep.so", "usr/lib/os2sound_mm.so",
                "usr/lib/orvendel/sub/os2sound_mm.so"},
               "usr/bin/OVNotify",
               ""}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The shared objects this process has mapped whose names hold the text.
std::vector<std::string> mapped(const std::string& text) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::string::size_type slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        std::string name = line.substr(slash + 1);
        if (name.find(text) != std::string::npos && (found.empty() || found.back() != name)) found.push_back(name);
    }
    return found;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

class SoundModuleTest : public HomeTest {};

TEST_F(SoundModuleTest, SoundLibrariesAreMappedFromTheFirstBeepOnAndTheMixerNever) {
    // In a fresh process of its own (a death-test child), where nothing has
    // sounded before. SDL's dummy driver takes the tone.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "before: [%s]\n", joined(mapped("SDL")).c_str());
            std::fprintf(stderr, "status: %lu\n", static_cast<unsigned long>(DosBeep(440, 30)));
            std::fprintf(stderr, "after: [%s] [%s] [%s]\n", joined(mapped("libSDL2-2.0")).c_str(),
                         joined(mapped("os2sound")).c_str(), joined(mapped("mixer")).c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "before: \\[\\]\nstatus: 0\nafter: \\[libSDL2-2\\.0\\.so[.0-9]*\\] \\[os2sound_beep\\.so\\] \\[\\]");
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
