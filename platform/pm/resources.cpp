// The program's resources: dialog templates, string table, pointers (icons)
// and bitmaps, compiled from its resource scripts by os2rc and registered at
// start-up. The module handle NULLHANDLE means these resources; there is one
// set of them per program.

#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <cstring>
#include <vector>

#include "handles.h"
#include "pm.h"

namespace {

std::vector<const Os2ResourceSet*>& sets() {
    static std::vector<const Os2ResourceSet*> s;
    return s;
}

os2pm::HandleTable<QIcon>& pointers() {
    static os2pm::HandleTable<QIcon> p(os2pm::HandleKind::Pointer);
    return p;
}

// The image format of an icon resource (the resource compiler takes PNG and
// XPM files), from its first bytes; both are built into Qt.
QByteArray pointerFormat(const unsigned char* data, std::size_t size) {
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const char xpm[] = "/* XPM */";
    if (size >= sizeof png && std::memcmp(data, png, sizeof png) == 0) return "png";
    if (size >= sizeof xpm - 1 && std::memcmp(data, xpm, sizeof xpm - 1) == 0) return "xpm";
    return {};
}

}  // namespace

void os2RegisterResources(const Os2ResourceSet* set) {
    if (set) sets().push_back(set);
}

namespace os2pm {

const Os2ResDialog* findDialog(ULONG id) {
    for (const Os2ResourceSet* s : sets())
        for (int i = 0; i < s->dialogCount; ++i)
            if (s->dialogs[i].id == id) return &s->dialogs[i];
    return nullptr;
}

const Os2ResString* findString(ULONG id) {
    for (const Os2ResourceSet* s : sets())
        for (int i = 0; i < s->stringCount; ++i)
            if (s->strings[i].id == id) return &s->strings[i];
    return nullptr;
}

const Os2ResPointer* findPointer(ULONG id) {
    for (const Os2ResourceSet* s : sets())
        for (int i = 0; i < s->pointerCount; ++i)
            if (s->pointers[i].id == id) return &s->pointers[i];
    return nullptr;
}

const Os2ResBitmap* findBitmap(ULONG id) {
    for (const Os2ResourceSet* s : sets())
        for (int i = 0; i < s->bitmapCount; ++i)
            if (s->bitmaps[i].id == id) return &s->bitmaps[i];
    return nullptr;
}

bool isPointer(HPOINTER hptr) {
    return pointers().find(hptr) != nullptr;
}

const Os2ResMenu* findMenu(ULONG id) {
    for (const Os2ResourceSet* s : sets())
        for (int i = 0; i < s->menuCount; ++i)
            if (s->menus[i].id == id) return &s->menus[i];
    return nullptr;
}

QIcon pointerIcon(HPOINTER hptr) {
    const QIcon* icon = pointers().find(hptr);
    return icon ? *icon : QIcon();
}

QPixmap pointerPixmap(HPOINTER hptr, int size) {
    QIcon icon = pointerIcon(hptr);
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

}  // namespace os2pm

using namespace os2pm;

LONG WinLoadString(HAB, HMODULE, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (!pchBuffer || cchMax <= 0) return 0;
    const Os2ResString* s = findString(id);
    if (!s) {
        pchBuffer[0] = '\0';
        return 0;
    }
    // Texts are code page 437 bytes: copied as they are, cut to the buffer.
    std::string text(s->text);
    std::size_t n = text.size();
    if (n > static_cast<std::size_t>(cchMax - 1)) n = static_cast<std::size_t>(cchMax - 1);
    text.copy(pchBuffer, n);
    pchBuffer[n] = '\0';
    return static_cast<LONG>(n);
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG idres) {
    const Os2ResPointer* p = findPointer(idres);
    if (!p || !ensureApp()) return 0;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p->data), static_cast<qsizetype>(p->size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, pointerFormat(p->data, p->size));
    // Only the named format's reader: left to find the format itself, the
    // reader would ask every image plugin first (jpeg, gif, ico, ...), and
    // load each of them to do so.
    reader.setAutoDetectImageFormat(false);
    QPixmap pm = QPixmap::fromImage(reader.read());
    if (pm.isNull()) return 0;
    return pointers().add(QIcon(pm)).first;
}
