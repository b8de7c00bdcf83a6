// The resource compiler on any script.
//
// The input is the script t.rc, in a folder that also holds a header with
// #define lines, an XPM and a PNG image for INCLUDE and POINTER to name. A
// script compiles into a source that registers its resources, or fails
// with an error of its own file and line.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "os2rc_compiler.h"

namespace {

std::string folder;
std::string script;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = fuzz::makeSandboxHome("os2rc");
    script = folder + "/t.rc";
    ovtest::writeFile(folder + "/ids.h",
                      "#pragma once\n#define DLG_MAIN 1\n#define ID_OK (2)\n#define BIG 0x7fffffffffffffffL\n");
    ovtest::writeFile(
        folder + "/icon.xpm",
        "/* XPM */\nstatic const char* icon[] = {\"2 1 2 1\", \". c #000000\", \"X c #FFFFFF\", \".X\"};\n");
    ovtest::writeFile(folder + "/icon.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovtest::writeFile(script, fuzz::bytes(data, size));
    os2rc::Output out;
    std::string error;
    if (os2rc::compile({script}, &out, &error)) {
        FUZZ_CHECK(out.code.find("os2RegisterResources(&resources)") != std::string::npos);
        FUZZ_CHECK(!out.dependencies.empty() && out.dependencies.front() == script);
    } else {
        FUZZ_CHECK(error.compare(0, script.size() + 1, script + ":") == 0);
        FUZZ_CHECK(error.find(": error: ") != std::string::npos);
    }
    return 0;
}
