// Finding and loading the sound module (see module.h). The module's file
// name, OS2_SOUND_MODULE, is given by the library that builds this file
// (os2_beep or os2_mci).

#include "module.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "os2mci.h"

#ifndef OS2_SOUND_MODULE
#error "OS2_SOUND_MODULE names the module's file"
#endif

namespace os2sound {

namespace {

std::mutex loadMutex;
// loadTried makes load run once per process even when it fails; loaded then stays null for the
// rest of the run.
bool loadTried = false;
const Os2SoundModule* loaded = nullptr;

// Written only by load, which soundModule runs under loadMutex.
std::string loadProblem;  // guarded by loadMutex

std::once_flag saidNoSound;

// Separate from loadMutex, so reading or setting the problem text never waits on a module load.
std::mutex problemMutex;
std::string soundProblem;

std::string programFile() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminator, so its count sets the length; on failure the empty result has
    // no slash, and findModule then returns empty.
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

bool isFile(const std::string& path) {
    // Readable is enough to count as found; dlopen can still fail on the file.
    return access(path.c_str(), R_OK) == 0;
}

// Three failures are possible, each said once and kept in loadProblem: no module found, dlopen
// failing, or a missing entry or wrong version.
const Os2SoundModule* load() {
    std::string program = programFile();
    std::string path = findModule(program, OS2_SOUND_MODULE);
    if (path.empty()) {
        sayNoSound(std::string(OS2_SOUND_MODULE) + " is neither beside " + program + " nor in ../lib/orvendel");
        loadProblem = "the sound module " OS2_SOUND_MODULE " is missing beside the program";
        return nullptr;
    }
    // The module stays loaded for the rest of the run: SDL keeps state in
    // its libraries between sounds, and unloading it buys nothing.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        // dlerror may return null, so a plain message is used instead.
        sayNoSound(why != nullptr ? why : "cannot load " + path);
        loadProblem = std::string("the sound module " OS2_SOUND_MODULE " cannot be loaded") +
                      (why != nullptr ? std::string(" (") + why + ")" : std::string());
        return nullptr;
    }
    auto entry = reinterpret_cast<Os2SoundModuleEntry>(dlsym(handle, OS2_SOUND_MODULE_ENTRY));
    const Os2SoundModule* module = entry != nullptr ? entry() : nullptr;
    // The version check makes sure the table's layout is the one this program was built with.
    if (module == nullptr || module->version != OS2_SOUND_MODULE_VERSION) {
        sayNoSound(path + " is not a sound module of this version");
        loadProblem = "the sound module " OS2_SOUND_MODULE " belongs to another version of the program";
        return nullptr;
    }
    return module;
}

}  // namespace

std::string findModule(const std::string& programFile, const std::string& moduleName) {
    std::string::size_type slash = programFile.rfind('/');
    if (slash == std::string::npos) return {};
    // The folder keeps its trailing slash; for /opt/o/bin/OVNotify and os2sound_mm.so the
    // candidates are /opt/o/bin/os2sound_mm.so, then /opt/o/bin/../lib/orvendel/os2sound_mm.so,
    // then /opt/o/bin/../../lib/orvendel/os2sound_mm.so.
    std::string folder = programFile.substr(0, slash + 1);
    for (const char* place : {"", "../lib/orvendel/", "../../lib/orvendel/"}) {
        std::string candidate = folder + place + moduleName;
        if (isFile(candidate)) return candidate;
    }
    return {};
}

const Os2SoundModule* soundModule() {
    std::lock_guard<std::mutex> lock(loadMutex);
    // The first caller loads while holding the lock, concurrent callers wait for it, and later
    // ones get the cached result.
    if (!loadTried) {
        loadTried = true;
        loaded = load();
    }
    return loaded;
}

const Os2SoundModule* loadedSoundModule() {
    std::lock_guard<std::mutex> lock(loadMutex);
    return loaded;
}

std::string moduleProblem() {
    std::lock_guard<std::mutex> lock(loadMutex);
    // Before any attempt loadProblem is still empty, so this is empty too.
    return loaded == nullptr ? loadProblem : std::string();
}

void setSoundProblem(const std::string& problem) {
    std::lock_guard<std::mutex> lock(problemMutex);
    soundProblem = problem;
}

void clearSoundProblem() {
    std::lock_guard<std::mutex> lock(problemMutex);
    soundProblem.clear();
}

void sayNoSound(const std::string& reason) {
    // Only the first reason is printed; later calls, even with another reason, print nothing.
    std::call_once(saidNoSound, [&] {
        std::fprintf(stderr, "%s: no sound: %s\n", program_invocation_short_name, reason.c_str());
        std::fflush(stderr);
    });
}

}  // namespace os2sound

ULONG mciQuerySoundProblem(PSZ pszText, ULONG cbText) {
    std::lock_guard<std::mutex> lock(os2sound::problemMutex);
    const std::string& problem = os2sound::soundProblem;
    if (pszText != nullptr && cbText > 0) {
        // The copy is cut to cbText - 1 bytes plus a terminator: a 40-byte problem in a 16-byte
        // buffer copies 15 and returns 40. A null buffer or zero size only asks for the length.
        const std::size_t n = std::min<std::size_t>(problem.size(), cbText - 1);
        std::memcpy(pszText, problem.data(), n);
        pszText[n] = '\0';
    }
    return static_cast<ULONG>(problem.size());
}
