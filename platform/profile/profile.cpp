// The Prf* functions: the user and system profiles of the platform layer.

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "national.h"
#include "os2prf.h"
#include "profile_store.h"

namespace {

using os2profile::Keys;
using os2profile::Profile;
using os2profile::UpdateResult;

// The file a handle writes to; empty for a handle that names no profile.
std::string writePath(HINI hini) {
    if (hini == HINI_USERPROFILE || hini == HINI_PROFILE) return os2profile::userProfilePath();
    if (hini == HINI_SYSTEMPROFILE) return os2profile::systemProfilePath();
    return "";
}

// The profiles a handle reads, in the order they are searched. A file that
// cannot be read counts as empty.
std::vector<std::shared_ptr<const Profile>> readProfiles(HINI hini) {
    std::vector<std::string> paths;
    if (hini == HINI_USERPROFILE || hini == HINI_PROFILE) paths.push_back(os2profile::userProfilePath());
    if (hini == HINI_SYSTEMPROFILE || hini == HINI_PROFILE) paths.push_back(os2profile::systemProfilePath());
    std::vector<std::shared_ptr<const Profile>> profiles;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        if (auto profile = os2profile::loadProfile(path, nullptr)) profiles.push_back(std::move(profile));
    }
    return profiles;
}

// Names, each followed by a NUL, and a final NUL.
std::string nameList(const std::set<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    list += '\0';
    return list;
}

// The national formats that the user's locale gives: they stand behind the
// user profile's own "PM_National" values, so a value in the file wins.
Keys localeValues(HINI hini, PCSZ pszApp) {
    const bool readsUserProfile = hini == HINI_USERPROFILE || hini == HINI_PROFILE;
    if (!readsUserProfile || (pszApp != nullptr && std::strcmp(pszApp, os2profile::nationalApp) != 0)) return Keys();
    return os2profile::nationalFromLocale();
}

// What a query answers with: with an application and a key, that key's
// value; with an application and no key, the list of its keys; with no
// application, the list of all applications. False when the application or
// the key is missing.
bool queryBytes(HINI hini, PCSZ pszApp, PCSZ pszKey, std::string& out, bool* isList = nullptr) {
    auto profiles = readProfiles(hini);
    const Keys fromLocale = localeValues(hini, pszApp);
    if (isList) *isList = pszApp == nullptr || pszKey == nullptr;
    if (pszApp == nullptr) {
        std::set<std::string> apps;
        for (const auto& profile : profiles)
            for (const auto& entry : *profile)
                apps.insert(entry.first);
        if (!fromLocale.empty()) apps.insert(os2profile::nationalApp);
        out = nameList(apps);
        return true;
    }
    if (pszKey == nullptr) {
        std::set<std::string> keys;
        bool found = !fromLocale.empty();
        for (const auto& entry : fromLocale)
            keys.insert(entry.first);
        for (const auto& profile : profiles) {
            auto app = profile->find(pszApp);
            if (app == profile->end()) continue;
            found = true;
            for (const auto& entry : app->second)
                keys.insert(entry.first);
        }
        if (found) out = nameList(keys);
        return found;
    }
    for (const auto& profile : profiles) {
        auto app = profile->find(pszApp);
        if (app == profile->end()) continue;
        auto key = app->second.find(pszKey);
        if (key == app->second.end()) continue;
        out = key->second;
        return true;
    }
    if (auto value = fromLocale.find(pszKey); value != fromLocale.end()) {
        out = value->second;
        return true;
    }
    return false;
}

UpdateResult update(HINI hini, const std::function<bool(Profile&)>& change) {
    std::string path = writePath(hini);
    if (path.empty()) return UpdateResult::Failed;
    return os2profile::updateProfile(path, change, nullptr);
}

BOOL storeValue(HINI hini, PCSZ pszApp, PCSZ pszKey, std::string value) {
    if (pszApp == nullptr || pszApp[0] == '\0' || pszKey[0] == '\0') return FALSE;
    auto result = update(hini, [&](Profile& profile) {
        Keys& keys = profile[pszApp];
        auto stored = keys.find(pszKey);
        if (stored != keys.end() && stored->second == value) return false;  // nothing to write
        keys[pszKey] = std::move(value);
        return true;
    });
    return result != UpdateResult::Failed;
}

BOOL deleteKey(HINI hini, PCSZ pszApp, PCSZ pszKey) {
    if (pszApp == nullptr) return FALSE;
    auto result = update(hini, [&](Profile& profile) {
        auto app = profile.find(pszApp);
        if (app == profile.end() || app->second.erase(pszKey) == 0) return false;
        if (app->second.empty()) profile.erase(app);
        return true;
    });
    return result == UpdateResult::Written;
}

BOOL deleteApp(HINI hini, PCSZ pszApp) {
    if (pszApp == nullptr) return FALSE;
    auto result = update(hini, [&](Profile& profile) { return profile.erase(pszApp) != 0; });
    return result == UpdateResult::Written;
}

// The number at the start of a text, read as atoi reads it, saturated to
// the range of LONG.
LONG decimalValue(const std::string& text) {
    constexpr long long most = std::numeric_limits<LONG>::max();
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), most + 1);
    if (negative) value = -value;
    return static_cast<LONG>(std::min(value, most));
}

}  // namespace

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
    if (pszApp == nullptr || pszKey == nullptr) return sDefault;
    std::string value;
    if (!queryBytes(hini, pszApp, pszKey, value)) return sDefault;
    return decimalValue(value);
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax) {
    if (pBuffer == nullptr || cchBufferMax == 0) return 0;
    char* buffer = static_cast<char*>(pBuffer);
    std::string text;
    bool isList = false;
    if (queryBytes(hini, pszApp, pszKey, text, &isList)) {
        if (isList) {
            // A list keeps its NULs; when cut, its last byte still ends it.
            size_t n = std::min<size_t>(text.size(), cchBufferMax);
            std::memcpy(buffer, text.data(), n);
            buffer[n - 1] = '\0';
            return static_cast<ULONG>(n);
        }
        text.resize(std::strlen(text.c_str()));  // a value is read as text: up to its first NUL
    } else if (pszDefault != nullptr) {
        text = pszDefault;
    } else {
        buffer[0] = '\0';
        return 0;
    }
    size_t n = std::min<size_t>(text.size(), cchBufferMax - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<ULONG>(n + 1);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
    if (pszKey == nullptr) return deleteApp(hini, pszApp);
    if (pszData == nullptr) return deleteKey(hini, pszApp, pszKey);
    return storeValue(hini, pszApp, pszKey, pszData);
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen) {
    if (pszKey == nullptr) return deleteApp(hini, pszApp);
    if (pData == nullptr) return cchDataLen == 0 ? deleteKey(hini, pszApp, pszKey) : FALSE;
    return storeValue(hini, pszApp, pszKey, std::string(static_cast<const char*>(pData), cchDataLen));
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
    if (pulReqLen == nullptr) return FALSE;
    std::string bytes;
    if (!queryBytes(hini, pszApp, pszKey, bytes)) {
        *pulReqLen = 0;
        return FALSE;
    }
    *pulReqLen = static_cast<ULONG>(bytes.size());
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax) {
    if (pulBufferMax == nullptr) return FALSE;
    std::string bytes;
    if (!queryBytes(hini, pszApp, pszKey, bytes)) {
        *pulBufferMax = 0;
        return FALSE;
    }
    size_t n = std::min<size_t>(bytes.size(), *pulBufferMax);
    if (n != 0 && pBuffer == nullptr) return FALSE;
    if (n != 0) std::memcpy(pBuffer, bytes.data(), n);
    *pulBufferMax = static_cast<ULONG>(n);
    return n == bytes.size();
}
