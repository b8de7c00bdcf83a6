// os2rc: the resource compiler of the platform layer.
//
// Turns a program's resource scripts into a C++ source file that holds the
// resources and registers them with the window system at start-up. Any
// mistake in a script stops it with "file:line: error: ..." and exit code 1,
// so a broken script fails the build, never the user. The script format is
// described in os2rc_compiler.h.
//
//   os2rc -o OUT.cpp [-d OUT.d] SCRIPT...

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "os2host.h"
#include "os2rc_compiler.h"

namespace {

// A path as a make-style dependency file names it.
std::string depEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, dep;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (a == "-d" && i + 1 < argc)
            dep = argv[++i];
        else if (!a.empty() && a[0] == '-') {
            std::cerr << "os2rc: unknown option " << a << "\n";
            return 2;
        } else
            scripts.push_back(a);
    }
    if (out.empty() || scripts.empty()) {
        std::cerr << "usage: os2rc -o OUT.cpp [-d OUT.d] SCRIPT...\n";
        return 2;
    }
    os2rc::Output result;
    std::string error;
    if (!os2rc::compile(scripts, &result, &error)) {
        std::cerr << error << "\n";
        std::remove(out.c_str());
        return 1;
    }
    // The outputs are replaced whole, so a failed build leaves no half file.
    std::string problem;
    if (!os2host::replaceFile(out, result.code, os2host::ReplaceOptions{}, &problem)) {
        std::cerr << "os2rc: cannot write " << out << ": " << problem << "\n";
        return 1;
    }
    if (!dep.empty()) {
        std::string rule = depEscape(out) + ":";
        for (const std::string& p : result.dependencies)
            rule += " \\\n  " + depEscape(p);
        rule += "\n";
        if (!os2host::replaceFile(dep, rule, os2host::ReplaceOptions{}, &problem)) {
            std::cerr << "os2rc: cannot write " << dep << ": " << problem << "\n";
            return 1;
        }
    }
    return 0;
}
