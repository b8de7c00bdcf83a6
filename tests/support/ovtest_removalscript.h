// The removal script as the installer's uninstallation writes it
// (installer/RemovalScript.cpp): the installer's tests compare what the
// uninstallation wrote with it, the command processor's tests run it.
#pragma once

#include <string>

namespace ovtest {

// The script with its lines 7 to 9, which delete the installer and remove
// the program directory, as given; code page 437 text, CR LF line ends.
// After them, when the directory stays, the script says so and waits for a
// key.
inline std::string removalScript(const std::string& deleteLine, const std::string& echoLine,
                                 const std::string& removeLine) {
    // "ECHO Removing directory C:\Orvendel\:" names the directory's prefix.
    const std::string echoStart = "ECHO Removing directory ";
    const std::string prefix = echoLine.substr(echoStart.size(), echoLine.size() - echoStart.size() - 1);
    const std::string lines[] = {
        "@ECHO OFF",
        "CD \\",
        "ECHO The remaining files in your Orvendel installation will now be removed.",
        "PAUSE",
        "ECHO \xFF",
        "ECHO Deleting Install.exe:",
        deleteLine,
        echoLine,
        removeLine,
        "IF ERRORLEVEL 1 ECHO The directory " + prefix + " was left in place.",
        "IF ERRORLEVEL 1 PAUSE",
        "ECHO \xFF",
        "ECHO \xFF",
        "ECHO Thank you for trying Orvendel!",
        "ECHO \xFF",
        "ECHO \xFF",
        "ECHO A SYS1816 error follows; this is normal.",
        "DEL \\RemoveOV.cmd",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The script for the program directory C:\Orvendel.
inline std::string orvendelRemovalScript() {
    return removalScript("DEL C:\\Orvendel\\Install.exe", "ECHO Removing directory C:\\Orvendel\\:", "RD C:\\Orvendel");
}

}  // namespace ovtest
