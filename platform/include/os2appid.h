// The identity of a PM program on the Linux desktop.
//
// A program running over the window system is known to the desktop by one
// name, its application id: the X11 WM_CLASS of its windows (both parts),
// its Wayland app id, and the name of its desktop entry (the package's
// org.orvendel.OVNotify.desktop), or the StartupWMClass of an entry of
// another name (the installer's desktop objects, the autostart entry), by
// which docks and task bars match a running window to its entry. The id is
// made from the program file's name, so the desktop objects name the id of
// the program an entry starts by the same rule.
#pragma once

#include <cctype>
#include <string>

// "OVNotify" and "/opt/x/OVNotify.exe" give "org.orvendel.OVNotify".
inline std::string os2ApplicationId(const std::string& program) {
    const std::size_t slash = program.find_last_of("/\\");
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".exe") name.resize(name.size() - 4);
    }
    // A desktop entry's name holds letters, digits, '_', '-' and dots.
    std::string id = "org.orvendel.";
    for (unsigned char c : name)
        id += (std::isalnum(c) || c == '_' || c == '-') ? static_cast<char>(c) : '_';
    return id;
}
