// The resource compiler: scripts parsed into resources, resources written
// out as C++ source (see os2rc_compiler.h for the script format).

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "os2rc_compiler.h"

#include "os2cp437.h"
#include "os2gpi.h"
#include "os2win.h"

namespace {

struct Failure {
    std::string where;
    std::string what;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    throw Failure{file + ":" + std::to_string(line), what};
}

// --- Symbols --------------------------------------------------------------

std::map<std::string, long long> builtinSymbols() {
    std::map<std::string, long long> s;
#define SYM(n) s[#n] = static_cast<long long>(n)
    SYM(WS_VISIBLE);
    SYM(WS_DISABLED);
    SYM(WS_CLIPCHILDREN);
    SYM(WS_CLIPSIBLINGS);
    SYM(WS_SAVEBITS);
    SYM(WS_GROUP);
    SYM(WS_TABSTOP);
    SYM(FS_BORDER);
    SYM(FS_DLGBORDER);
    SYM(FS_NOBYTEALIGN);
    SYM(FCF_TITLEBAR);
    SYM(FCF_SYSMENU);
    SYM(FCF_MENU);
    SYM(FCF_SIZEBORDER);
    SYM(FCF_MINBUTTON);
    SYM(FCF_MAXBUTTON);
    SYM(FCF_MINMAX);
    SYM(FCF_VERTSCROLL);
    SYM(FCF_HORZSCROLL);
    SYM(FCF_DLGBORDER);
    SYM(FCF_BORDER);
    SYM(FCF_TASKLIST);
    SYM(FCF_NOBYTEALIGN);
    SYM(FCF_ICON);
    SYM(FCF_HIDEBUTTON);
    SYM(FCF_AUTOICON);
    SYM(SS_TEXT);
    SYM(SS_GROUPBOX);
    SYM(SS_ICON);
    SYM(SS_BITMAP);
    SYM(DT_LEFT);
    SYM(DT_UNDERSCORE);
    SYM(DT_STRIKEOUT);
    SYM(DT_CENTER);
    SYM(DT_RIGHT);
    SYM(DT_TOP);
    SYM(DT_VCENTER);
    SYM(DT_BOTTOM);
    SYM(DT_HALFTONE);
    SYM(DT_MNEMONIC);
    SYM(DT_WORDBREAK);
    SYM(BS_PUSHBUTTON);
    SYM(BS_CHECKBOX);
    SYM(BS_AUTOCHECKBOX);
    SYM(BS_RADIOBUTTON);
    SYM(BS_AUTORADIOBUTTON);
    SYM(BS_3STATE);
    SYM(BS_AUTO3STATE);
    SYM(BS_USERBUTTON);
    SYM(BS_AUTOSIZE);
    SYM(BS_DEFAULT);
    SYM(BS_NOPOINTERFOCUS);
    SYM(ES_LEFT);
    SYM(ES_CENTER);
    SYM(ES_RIGHT);
    SYM(ES_AUTOSCROLL);
    SYM(ES_MARGIN);
    SYM(ES_AUTOTAB);
    SYM(ES_READONLY);
    SYM(ES_UNREADABLE);
    SYM(LS_MULTIPLESEL);
    SYM(LS_OWNERDRAW);
    SYM(LS_NOADJUSTPOS);
    SYM(LS_HORZSCROLL);
    SYM(CBS_SIMPLE);
    SYM(CBS_DROPDOWN);
    SYM(CBS_DROPDOWNLIST);
    SYM(MLS_WORDWRAP);
    SYM(MLS_BORDER);
    SYM(MLS_VSCROLL);
    SYM(MLS_HSCROLL);
    SYM(MLS_READONLY);
    SYM(MLS_IGNORETAB);
    SYM(PP_FOREGROUNDCOLOR);
    SYM(PP_BACKGROUNDCOLOR);
    SYM(PP_DISABLEDFOREGROUNDCOLOR);
    SYM(PP_DISABLEDBACKGROUNDCOLOR);
    SYM(PP_FONTNAMESIZE);
    SYM(CLR_WHITE);
    SYM(CLR_BLACK);
    SYM(CLR_BACKGROUND);
    SYM(CLR_BLUE);
    SYM(CLR_RED);
    SYM(CLR_PINK);
    SYM(CLR_GREEN);
    SYM(CLR_CYAN);
    SYM(CLR_YELLOW);
    SYM(CLR_NEUTRAL);
    SYM(CLR_DARKGRAY);
    SYM(CLR_DARKBLUE);
    SYM(CLR_DARKRED);
    SYM(CLR_DARKPINK);
    SYM(CLR_DARKGREEN);
    SYM(CLR_DARKCYAN);
    SYM(CLR_BROWN);
    SYM(CLR_PALEGRAY);
    SYM(FID_SYSMENU);
    SYM(FID_TITLEBAR);
    SYM(FID_MINMAX);
    SYM(FID_CLIENT);
    SYM(DID_OK);
    SYM(DID_CANCEL);
    SYM(FID_MENU);
    SYM(MIA_CHECKED);
    SYM(MIA_DISABLED);
#undef SYM
    return s;
}

const std::set<std::string> controlClasses = {"WC_STATIC",  "WC_BUTTON",   "WC_ENTRYFIELD",
                                              "WC_LISTBOX", "WC_COMBOBOX", "WC_MLE"};

// --- Tokens ---------------------------------------------------------------

enum class Tok { Ident, Number, String, Op, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, operator, or the decoded bytes of a string
    long long number = 0;
};

class Line {
  public:
    Line(std::string file, int line, const std::string& s) : file_(std::move(file)), line_(line) { lex(s); }
    bool atEnd() const { return pos_ >= toks_.size(); }
    const Token& peek() const {
        static Token end;
        return atEnd() ? end : toks_[pos_];
    }
    Token next(const char* expected) {
        if (atEnd()) err(std::string("missing ") + expected);
        return toks_[pos_++];
    }
    [[noreturn]] void err(const std::string& what) const { fail(file_, line_, what); }
    void expectEnd() const {
        if (!atEnd()) err("unexpected \"" + describe(peek()) + "\" at the end of the line");
    }
    static std::string describe(const Token& t) {
        if (t.kind == Tok::String) return "\"" + t.text + "\"";
        if (t.kind == Tok::Number) return std::to_string(t.number);
        return t.text;
    }
    int lineNo() const { return line_; }

  private:
    void lex(const std::string& s) {
        std::size_t i = 0, n = s.size();
        while (i < n) {
            char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if (c == '#' || (c == '/' && i + 1 < n && s[i + 1] == '/')) break;
            Token t;
            if (c == '"') {
                t.kind = Tok::String;
                t.text = lexString(s, &i);
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '-' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
                std::size_t start = i;
                if (c == '-') ++i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(s[i]))))
                    ++i;
                std::string num = s.substr(start, i - start);
                // Allow the C suffixes L and U.
                while (!num.empty() &&
                       (num.back() == 'L' || num.back() == 'l' || num.back() == 'U' || num.back() == 'u'))
                    num.pop_back();
                char* endp = nullptr;
                errno = 0;
                long long v = std::strtoll(num.c_str(), &endp, 0);
                if (errno || !endp || *endp || num.empty() || num == "-")
                    fail(file_, line_, "bad number \"" + s.substr(start, i - start) + "\"");
                t.kind = Tok::Number;
                t.number = v;
                t.text = num;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                std::size_t start = i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                    ++i;
                t.kind = Tok::Ident;
                t.text = s.substr(start, i - start);
            } else if (c == '|' || c == '+') {
                t.kind = Tok::Op;
                t.text = std::string(1, c);
                ++i;
            } else {
                fail(file_, line_, std::string("unexpected character '") + c + "'");
            }
            toks_.push_back(t);
        }
    }

    // Decodes a quoted text into code page 437 bytes.
    std::string lexString(const std::string& s, std::size_t* pi) {
        std::size_t i = *pi + 1, n = s.size();
        std::string out;
        for (;;) {
            if (i >= n) fail(file_, line_, "text without its closing quote");
            auto c = static_cast<unsigned char>(s[i]);
            if (c == '"') {
                ++i;
                break;
            }
            if (c == '\\') {
                if (i + 1 >= n) fail(file_, line_, "text without its closing quote");
                char e = s[i + 1];
                i += 2;
                switch (e) {
                    case 'n':
                        out += '\n';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case 'x': {
                        if (i + 2 > n || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
                            !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
                            fail(file_, line_, "\\x needs two hexadecimal digits");
                        out += static_cast<char>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
                        i += 2;
                        break;
                    }
                    default:
                        fail(file_, line_, std::string("unknown escape \\") + e);
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i;
                continue;
            }
            // A UTF-8 sequence: one code page 437 byte.
            int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            if (len == 0 || i + len > n || !os2cp437::isValidUtf8(s.data() + i, static_cast<std::size_t>(len)))
                fail(file_, line_, "text is not valid UTF-8");
            char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (int k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            int b = os2cp437::fromUnicode(cp);
            if (b < 0) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "character U+%04X has no code page 437 form", static_cast<unsigned>(cp));
                fail(file_, line_, buf);
            }
            out += static_cast<char>(b);
            i += len;
        }
        *pi = i;
        return out;
    }

    std::string file_;
    int line_;
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
};

// --- Resources ------------------------------------------------------------

// The values a field of the compiled resources (os2resdata.h) can hold.
struct Range {
    long long low, high;
};
constexpr Range uLongRange{0, UINT32_MAX};        // ids of pointers and bitmaps; styles; flags
constexpr Range longRange{INT32_MIN, INT32_MAX};  // control ids, positions
constexpr Range sizeRange{0, INT32_MAX};          // widths and heights
// A dialog's id is also its frame's window id, a LONG.
constexpr Range dialogIdRange{0, INT32_MAX};

struct Param {
    long long type;
    unsigned long rgb = 0;
    std::string text;
};

struct Win {
    std::string cls;
    long long id = 0;
    std::string text;
    long long x = 0, y = 0, cx = 0, cy = 0;
    long long style = 0;
    std::vector<Param> params;
};

struct Dialog {
    long long id;
    Win frame;
    long long fcf = 0;
    bool hasClient = false;
    Win client;
    std::vector<Win> controls;
};

struct Meaning {
    bool anyColour;
    long long colour;
    std::string text;
};

struct Bitmap {
    long long id;
    int width, height;
    std::string rows;
    std::vector<Meaning> meanings;
};

struct Pointer {
    long long id;
    std::vector<unsigned char> data;
};

struct MenuItem {
    int level;
    long long id;
    std::string text;
    long long style;
    long long attribute;
};

struct Menu {
    long long id;
    std::vector<MenuItem> items;
};

struct Resources {
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::map<long long, std::string> strings;
    std::vector<Pointer> pointers;
    std::vector<Bitmap> bitmaps;
    std::vector<std::string> dependencies;
};

std::string dirOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string resolve(const std::string& script, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return dirOf(script) + "/" + name;
}

enum class Read { Done, Unreadable, NotAFile, TooLarge };

// Reads a whole file, when it is a regular file of at most maxFileSize
// bytes. Devices, pipes and folders are refused before they are opened, so
// that neither "/dev/zero" nor a pipe without a writer can stall the build.
Read readFile(const std::string& path, std::string* out) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return Read::Unreadable;
    if (!std::filesystem::is_regular_file(status)) return Read::NotAFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Read::Unreadable;
    // Read up to the end, or until the file proves larger than allowed (it
    // may have grown since it was looked at).
    std::string data;
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (data.size() > os2rc::maxFileSize) return Read::TooLarge;
    }
    if (in.bad()) return Read::Unreadable;
    *out = std::move(data);
    return Read::Done;
}

// The mistake of a file that readFile did not read, for the messages
// "cannot read the image file "x"" and the like.
std::string readProblem(Read result, const std::string& kind, const std::string& name) {
    switch (result) {
        case Read::NotAFile:
            return kind + " \"" + name + "\" is not a regular file";
        case Read::TooLarge:
            return kind + " \"" + name + "\" is larger than " + std::to_string(os2rc::maxFileSize) + " bytes";
        default:
            return "cannot read " + kind + " \"" + name + "\"";
    }
}

class Compiler {
  public:
    explicit Compiler(Resources* res) : res_(res), symbols_(builtinSymbols()) {}

    void compile(const std::string& file) {
        std::string content;
        const Read read = readFile(file, &content);
        if (read != Read::Done) fail(file, 0, readProblem(read, "the script", file));
        std::vector<std::string> lines;
        std::stringstream ss(content);
        for (std::string l; std::getline(ss, l);)
            lines.push_back(l);
        std::size_t i = 0;
        while (i < lines.size()) {
            Line line(file, static_cast<int>(i + 1), lines[i]);
            ++i;
            if (line.atEnd()) continue;
            Token kw = line.next("keyword");
            if (kw.kind != Tok::Ident) line.err("a line must begin with a keyword, not \"" + Line::describe(kw) + "\"");
            if (kw.text == "INCLUDE")
                include(file, line);
            else if (kw.text == "DEFINE")
                define(line);
            else if (kw.text == "STRINGTABLE")
                i = stringTable(file, lines, i, line);
            else if (kw.text == "POINTER")
                pointer(file, line);
            else if (kw.text == "BITMAP")
                i = bitmap(file, lines, i, line);
            else if (kw.text == "DIALOG")
                i = dialog(file, lines, i, line);
            else if (kw.text == "MENU")
                i = menu(file, lines, i, line);
            else
                line.err("unknown keyword \"" + kw.text + "\"");
        }
    }

  private:
    long long value(Line& line, const char* what) {
        long long v = term(line, what);
        while (!line.atEnd() && line.peek().kind == Tok::Op) {
            std::string op = line.next("operator").text;
            long long t = term(line, what);
            long long sum = 0;
            if (op == "|") {
                sum = v | t;
            } else if (__builtin_add_overflow(v, t, &sum)) {
                line.err("the sum " + std::to_string(v) + " + " + std::to_string(t) + " overflows");
            }
            v = sum;
        }
        return v;
    }

    // A value that must fit the field it fills.
    long long valueIn(Line& line, const char* what, const char* field, Range range) {
        long long v = value(line, what);
        if (v < range.low || v > range.high)
            line.err(std::string(field) + " " + std::to_string(v) + " is out of range (" + std::to_string(range.low) +
                     " to " + std::to_string(range.high) + ")");
        return v;
    }

    long long term(Line& line, const char* what) {
        Token t = line.next(what);
        if (t.kind == Tok::Number) return t.number;
        if (t.kind == Tok::Ident) {
            auto it = symbols_.find(t.text);
            if (it == symbols_.end()) line.err("unknown symbol \"" + t.text + "\"");
            return it->second;
        }
        line.err(std::string("expected ") + what + ", found \"" + Line::describe(t) + "\"");
    }

    std::string text(Line& line, const char* what) {
        Token t = line.next(what);
        if (t.kind != Tok::String) line.err(std::string("expected ") + what + " in double quotes");
        return t.text;
    }

    void include(const std::string& file, Line& line) {
        std::string name = text(line, "a file name");
        line.expectEnd();
        std::string path = resolve(file, name);
        std::string content;
        const Read read = readFile(path, &content);
        if (read != Read::Done) line.err(readProblem(read, "the included file", name));
        res_->dependencies.push_back(path);
        std::stringstream ss(content);
        for (std::string l; std::getline(ss, l);) {
            std::stringstream ls(l);
            std::string hash, name2, val;
            ls >> hash;
            if (hash == "#") ls >> hash, hash = "#" + hash;
            if (hash != "#define") continue;
            ls >> name2 >> val;
            if (name2.empty() || val.empty() || name2.find('(') != std::string::npos) continue;
            while (!val.empty() && val.front() == '(' && val.back() == ')')
                val = val.substr(1, val.size() - 2);
            while (!val.empty() && std::strchr("LlUu", val.back()))
                val.pop_back();
            char* endp = nullptr;
            errno = 0;
            long long v = std::strtoll(val.c_str(), &endp, 0);
            if (errno || !endp || *endp || val.empty()) continue;
            symbols_[name2] = v;
        }
    }

    void define(Line& line) {
        Token name = line.next("a name");
        if (name.kind != Tok::Ident) line.err("DEFINE needs a name");
        long long v = value(line, "a value");
        line.expectEnd();
        symbols_[name.text] = v;
    }

    // Whether the line is the END of a block (then nothing may follow it).
    static bool endsBlock(Line& line) {
        if (line.peek().kind != Tok::Ident || line.peek().text != "END") return false;
        line.next("END");
        line.expectEnd();
        return true;
    }

    std::size_t stringTable(const std::string& file, const std::vector<std::string>& lines, std::size_t i, Line& head) {
        head.expectEnd();
        for (; i < lines.size(); ++i) {
            Line line(file, static_cast<int>(i + 1), lines[i]);
            if (line.atEnd()) continue;
            if (endsBlock(line)) return i + 1;
            long long id = value(line, "a string id");
            std::string t = text(line, "the string's text");
            line.expectEnd();
            if (id < 0 || id > 0xffff) line.err("string id " + std::to_string(id) + " is out of range");
            if (res_->strings.count(id)) line.err("duplicate string id " + std::to_string(id));
            if (t.empty()) line.err("string " + std::to_string(id) + " is empty");
            res_->strings[id] = t;
        }
        head.err("STRINGTABLE without END");
    }

    void pointer(const std::string& file, Line& line) {
        long long id = valueIn(line, "a pointer id", "pointer id", uLongRange);
        std::string name = text(line, "an image file name");
        line.expectEnd();
        for (const Pointer& p : res_->pointers)
            if (p.id == id) line.err("duplicate pointer id " + std::to_string(id));
        std::string path = resolve(file, name);
        std::string data;
        const Read read = readFile(path, &data);
        if (read != Read::Done) line.err(readProblem(read, "the image file", name));
        bool png = data.size() > 8 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
        bool xpm = data.find("/* XPM */") != std::string::npos;
        if (!png && !xpm) line.err("\"" + name + "\" is neither a PNG nor an XPM image");
        res_->dependencies.push_back(path);
        res_->pointers.push_back(Pointer{id, std::vector<unsigned char>(data.begin(), data.end())});
    }

    std::size_t bitmap(const std::string& file, const std::vector<std::string>& lines, std::size_t i, Line& head) {
        long long id = valueIn(head, "a bitmap id", "bitmap id", uLongRange);
        long long w = value(head, "the width");
        long long h = value(head, "the height");
        head.expectEnd();
        if (w <= 0 || h <= 0 || w > 1024 || h > 1024) head.err("bitmap size must be 1 to 1024 pixels each way");
        for (const Bitmap& b : res_->bitmaps)
            if (b.id == id) head.err("duplicate bitmap id " + std::to_string(id));
        Bitmap b{id, static_cast<int>(w), static_cast<int>(h), {}, {}};
        int rows = 0;
        for (; i < lines.size(); ++i) {
            Line line(file, static_cast<int>(i + 1), lines[i]);
            if (line.atEnd()) continue;
            if (line.peek().kind == Tok::Ident && line.peek().text == "MEANING") {
                line.next("MEANING");
                Meaning m{true, 0, {}};
                if (line.peek().kind != Tok::String) {
                    m.anyColour = false;
                    m.colour = valueIn(line, "a colour", "colour", longRange);
                }
                m.text = text(line, "the meaning");
                line.expectEnd();
                for (const Meaning& other : b.meanings)
                    if (other.anyColour == m.anyColour && other.colour == m.colour)
                        line.err("bitmap " + std::to_string(id) + " has a meaning for this colour already");
                b.meanings.push_back(m);
                continue;
            }
            if (endsBlock(line)) {
                if (rows != h)
                    head.err("bitmap " + std::to_string(id) + " has " + std::to_string(rows) + " rows, not " +
                             std::to_string(h));
                res_->bitmaps.push_back(b);
                return i + 1;
            }
            std::string row = text(line, "a row of pixels");
            line.expectEnd();
            if (static_cast<long long>(row.size()) != w)
                line.err("row has " + std::to_string(row.size()) + " pixels, not " + std::to_string(w));
            if (row.find_first_not_of(".X") != std::string::npos) line.err("a row holds only X and .");
            b.rows += row;
            ++rows;
        }
        head.err("BITMAP without END");
    }

    void window(Line& line, Win* w, bool withId, bool withClass) {
        if (withClass) {
            Token c = line.next("a control class");
            if (c.kind == Tok::Ident) {
                if (!controlClasses.count(c.text)) line.err("unknown control class \"" + c.text + "\"");
                w->cls = c.text;
            } else if (c.kind == Tok::String) {
                if (c.text.empty()) line.err("empty class name");
                w->cls = c.text;
            } else {
                line.err("expected a control class");
            }
        }
        if (withId) w->id = valueIn(line, "an id", "id", longRange);
        if (withClass || !withId) w->text = text(line, "a text");
        placement(line, w);
    }

    // Position, size and the optional style at the end of a window's line.
    void placement(Line& line, Win* w) {
        w->x = valueIn(line, "x", "x", longRange);
        w->y = valueIn(line, "y", "y", longRange);
        w->cx = valueIn(line, "cx", "cx", sizeRange);
        w->cy = valueIn(line, "cy", "cy", sizeRange);
        if (!line.atEnd()) w->style = valueIn(line, "a style", "style", uLongRange);
        line.expectEnd();
    }

    void presParam(Line& line, Win* w) {
        long long type = value(line, "a presentation parameter");
        Param p{type, 0, {}};
        if (type == PP_FONTNAMESIZE) {
            p.text = text(line, "a font name and size");
            std::size_t dot = p.text.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 >= p.text.size() ||
                p.text.find_first_not_of("0123456789") != dot)
                line.err("font \"" + p.text + "\" is not of the form \"8.Helv\"");
        } else if (type == PP_BACKGROUNDCOLOR || type == PP_DISABLEDBACKGROUNDCOLOR || type == PP_FOREGROUNDCOLOR ||
                   type == PP_DISABLEDFOREGROUNDCOLOR) {
            long long r = value(line, "a colour");
            if (line.atEnd()) {
                if (r < 0 || r > 0xffffff) line.err("colour out of range");
                p.rgb = static_cast<unsigned long>(r);
            } else {
                long long g = value(line, "green");
                long long b = value(line, "blue");
                for (long long c : {r, g, b})
                    if (c < 0 || c > 255) line.err("colour components are 0 to 255");
                p.rgb = static_cast<unsigned long>((r << 16) | (g << 8) | b);
            }
        } else {
            line.err("unknown presentation parameter " + std::to_string(type));
        }
        line.expectEnd();
        w->params.push_back(p);
    }

    // MENU id, then MENUITEM "text" id [attributes], MENUITEM SEPARATOR and
    // SUBMENU "text" id [attributes] ... END lines, and END.
    std::size_t menu(const std::string& file, const std::vector<std::string>& lines, std::size_t i, Line& head) {
        Menu m;
        m.id = valueIn(head, "a menu id", "menu id", uLongRange);
        head.expectEnd();
        for (const Menu& o : res_->menus)
            if (o.id == m.id) head.err("duplicate menu id " + std::to_string(m.id));
        std::set<long long> ids;
        std::vector<std::size_t> open;  // the submenus not yet ended: their items' indices
        for (; i < lines.size(); ++i) {
            Line line(file, static_cast<int>(i + 1), lines[i]);
            if (line.atEnd()) continue;
            Token kw = line.next("keyword");
            if (kw.kind != Tok::Ident) line.err("a line must begin with a keyword");
            const int level = static_cast<int>(open.size());
            if (kw.text == "END") {
                line.expectEnd();
                if (open.empty()) {
                    if (m.items.empty()) head.err("menu " + std::to_string(m.id) + " has no items");
                    res_->menus.push_back(m);
                    return i + 1;
                }
                if (m.items.back().level < level) line.err("a SUBMENU without items");
                open.pop_back();
            } else if (kw.text == "MENUITEM" && line.peek().kind == Tok::Ident && line.peek().text == "SEPARATOR") {
                line.next("SEPARATOR");
                line.expectEnd();
                m.items.push_back(MenuItem{level, 0, {}, MIS_SEPARATOR, 0});
            } else if (kw.text == "MENUITEM" || kw.text == "SUBMENU") {
                MenuItem item{level, 0, text(line, "the item's text"), kw.text == "MENUITEM" ? MIS_TEXT : MIS_SUBMENU,
                              0};
                if (item.text.empty()) line.err("a menu item needs a text");
                item.id = valueIn(line, "an item id", "item id", Range{1, 0xffff});
                if (!line.atEnd()) item.attribute = valueIn(line, "attributes", "attributes", uLongRange);
                line.expectEnd();
                if (item.attribute & ~static_cast<long long>(MIA_CHECKED | MIA_DISABLED))
                    line.err("menu item attributes are MIA_CHECKED and MIA_DISABLED");
                if (!ids.insert(item.id).second)
                    line.err("duplicate item id " + std::to_string(item.id) + " in menu " + std::to_string(m.id));
                m.items.push_back(item);
                if (kw.text == "SUBMENU") open.push_back(m.items.size() - 1);
            } else {
                line.err("unknown keyword \"" + kw.text + "\" in a MENU");
            }
        }
        head.err("MENU without END");
    }

    std::size_t dialog(const std::string& file, const std::vector<std::string>& lines, std::size_t i, Line& head) {
        Dialog d;
        d.id = valueIn(head, "a dialog id", "dialog id", dialogIdRange);
        window(head, &d.frame, false, false);
        d.frame.cls = "WC_FRAME";
        d.frame.id = d.id;
        for (const Dialog& o : res_->dialogs)
            if (o.id == d.id) head.err("duplicate dialog id " + std::to_string(d.id));
        Win* last = &d.frame;
        std::set<long long> ids;
        for (; i < lines.size(); ++i) {
            Line line(file, static_cast<int>(i + 1), lines[i]);
            if (line.atEnd()) continue;
            Token kw = line.next("keyword");
            if (kw.kind != Tok::Ident) line.err("a line must begin with a keyword");
            if (kw.text == "END") {
                line.expectEnd();
                res_->dialogs.push_back(d);
                return i + 1;
            } else if (kw.text == "FCF") {
                d.fcf = valueIn(line, "frame-creation flags", "frame-creation flags", uLongRange);
                line.expectEnd();
            } else if (kw.text == "PRESPARAM") {
                presParam(line, last == &d.frame || last == &d.client ? last : &d.controls.back());
            } else if (kw.text == "CLIENT") {
                if (d.hasClient) line.err("a dialog has one CLIENT");
                if (!d.controls.empty()) line.err("CLIENT comes before the controls");
                Token c = line.next("the client's class name");
                if (c.kind != Tok::String || c.text.empty()) line.err("CLIENT needs a class name in quotes");
                d.client.cls = c.text;
                d.client.id = FID_CLIENT;
                placement(line, &d.client);
                d.hasClient = true;
                last = &d.client;
            } else if (kw.text == "CONTROL") {
                Win c;
                window(line, &c, true, true);
                if (c.id != -1 && c.id != 0 && !ids.insert(c.id).second)
                    line.err("duplicate control id " + std::to_string(c.id) + " in dialog " + std::to_string(d.id));
                d.controls.push_back(c);
                last = nullptr;
            } else {
                line.err("unknown keyword \"" + kw.text + "\" in a DIALOG");
            }
        }
        head.err("DIALOG without END");
    }

    Resources* res_;
    std::map<std::string, long long> symbols_;
};

// --- Output ---------------------------------------------------------------

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string hexNumber(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lxul", static_cast<unsigned long>(v) & 0xffffffffUL);
    return buf;
}

void emitParams(std::ostream& o, const std::string& name, const std::vector<Param>& params) {
    if (params.empty()) return;
    o << "const Os2ResParam " << name << "[] = {\n";
    for (const Param& p : params)
        o << "    {" << p.type << "ul, " << hexNumber(static_cast<long long>(p.rgb)) << ", "
          << (p.text.empty() ? std::string("nullptr") : quote(p.text)) << "},\n";
    o << "};\n";
}

std::string winInit(const Win& w, const std::string& paramsName) {
    std::ostringstream o;
    o << "{" << quote(w.cls) << ", " << w.id << ", " << quote(w.text) << ", " << w.x << ", " << w.y << ", " << w.cx
      << ", " << w.cy << ", " << hexNumber(w.style) << ", " << (w.params.empty() ? "nullptr" : paramsName) << ", "
      << w.params.size() << "}";
    return o.str();
}

void emit(std::ostream& o, const Resources& r) {
    o << "// Generated by os2rc from the program's resource scripts. Do not edit.\n";
    o << "#include \"os2resdata.h\"\n\nnamespace {\n\n";
    for (const Dialog& d : r.dialogs) {
        std::string base = "dlg" + std::to_string(d.id);
        emitParams(o, base + "_frame_params", d.frame.params);
        if (d.hasClient) {
            emitParams(o, base + "_client_params", d.client.params);
            o << "const Os2ResWindow " << base << "_client = " << winInit(d.client, base + "_client_params") << ";\n";
        }
        for (std::size_t i = 0; i < d.controls.size(); ++i)
            emitParams(o, base + "_c" + std::to_string(i) + "_params", d.controls[i].params);
        if (!d.controls.empty()) {
            o << "const Os2ResWindow " << base << "_controls[] = {\n";
            for (std::size_t i = 0; i < d.controls.size(); ++i)
                o << "    " << winInit(d.controls[i], base + "_c" + std::to_string(i) + "_params") << ",\n";
            o << "};\n";
        }
    }
    if (!r.dialogs.empty()) {
        o << "const Os2ResDialog dialogs[] = {\n";
        for (const Dialog& d : r.dialogs) {
            std::string base = "dlg" + std::to_string(d.id);
            o << "    {" << d.id << "ul, " << winInit(d.frame, base + "_frame_params") << ", " << hexNumber(d.fcf)
              << ", " << (d.hasClient ? "&" + base + "_client" : std::string("nullptr")) << ", "
              << (d.controls.empty() ? "nullptr" : base + "_controls") << ", " << d.controls.size() << "},\n";
        }
        o << "};\n";
    }
    if (!r.strings.empty()) {
        o << "const Os2ResString strings[] = {\n";
        for (const auto& [id, t] : r.strings)
            o << "    {" << id << "ul, " << quote(t) << "},\n";
        o << "};\n";
    }
    for (const Pointer& p : r.pointers) {
        o << "const unsigned char pointer" << p.id << "[] = {";
        for (std::size_t i = 0; i < p.data.size(); ++i) {
            if (i % 16 == 0) o << "\n    ";
            o << static_cast<int>(p.data[i]) << ",";
        }
        o << "\n};\n";
    }
    if (!r.pointers.empty()) {
        o << "const Os2ResPointer pointers[] = {\n";
        for (const Pointer& p : r.pointers)
            o << "    {" << p.id << "ul, pointer" << p.id << ", sizeof pointer" << p.id << "},\n";
        o << "};\n";
    }
    for (const Bitmap& b : r.bitmaps) {
        if (b.meanings.empty()) continue;
        o << "const Os2ResMeaning meanings" << b.id << "[] = {\n";
        for (const Meaning& m : b.meanings)
            o << "    {" << (m.anyColour ? 1 : 0) << ", " << m.colour << ", " << quote(m.text) << "},\n";
        o << "};\n";
    }
    if (!r.bitmaps.empty()) {
        o << "const Os2ResBitmap bitmaps[] = {\n";
        for (const Bitmap& b : r.bitmaps) {
            o << "    {" << b.id << "ul, " << b.width << ", " << b.height << ", " << quote(b.rows);
            if (b.meanings.empty())
                o << ", nullptr, 0";
            else
                o << ", meanings" << b.id << ", " << b.meanings.size();
            o << "},\n";
        }
        o << "};\n";
    }
    for (const Menu& m : r.menus) {
        o << "const Os2ResMenuItem menu" << m.id << "_items[] = {\n";
        for (const MenuItem& item : m.items)
            o << "    {" << item.level << ", " << item.id << "ul, "
              << (item.style == MIS_SEPARATOR ? std::string("nullptr") : quote(item.text)) << ", "
              << hexNumber(item.style) << ", " << hexNumber(item.attribute) << "},\n";
        o << "};\n";
    }
    if (!r.menus.empty()) {
        o << "const Os2ResMenu menus[] = {\n";
        for (const Menu& m : r.menus)
            o << "    {" << m.id << "ul, menu" << m.id << "_items, " << m.items.size() << "},\n";
        o << "};\n";
    }
    auto arr = [](bool any, const char* name) { return any ? std::string(name) : std::string("nullptr"); };
    o << "const Os2ResourceSet resources = {" << arr(!r.dialogs.empty(), "dialogs") << ", " << r.dialogs.size() << ", "
      << arr(!r.strings.empty(), "strings") << ", " << r.strings.size() << ", " << arr(!r.pointers.empty(), "pointers")
      << ", " << r.pointers.size() << ", " << arr(!r.bitmaps.empty(), "bitmaps") << ", " << r.bitmaps.size() << ", "
      << arr(!r.menus.empty(), "menus") << ", " << r.menus.size() << "};\n\n";
    o << "struct Registration {\n    Registration() { os2RegisterResources(&resources); }\n} registration;\n\n";
    o << "}  // namespace\n";
}

}  // namespace

namespace os2rc {

bool compile(const std::vector<std::string>& scripts, Output* out, std::string* error) {
    Resources res;
    try {
        Compiler c(&res);
        for (const std::string& s : scripts) {
            res.dependencies.push_back(s);
            c.compile(s);
        }
    } catch (const Failure& f) {
        *error = f.where + ": error: " + f.what;
        return false;
    }
    std::ostringstream code;
    emit(code, res);
    out->code = code.str();
    out->dependencies = std::move(res.dependencies);
    return true;
}

}  // namespace os2rc
