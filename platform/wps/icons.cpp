// Icons of desktop objects in the user's icon theme.
//
// Menus, launchers and docks look icons up by name in the icon theme, at the
// size they draw, and most of them take no icon file of their own. So a
// program's or folder's icon goes into the user's hicolor theme, the theme
// every other theme falls back to, as PNG files of the usual sizes. Each
// file carries its object's id in a text chunk, so that a file someone else
// put there is never replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "os2host.h"
#include "wps_internal.h"

namespace os2wps {

namespace {

constexpr const char* kObjectIdKey = "X-OS2-ObjectId";
const int kUsualSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string hicolorFolder() {
    return os2host::dataHome() + "/icons/hicolor";
}

std::string iconPath(int size, const std::string& name) {
    std::string n = std::to_string(size);
    return hicolorFolder() + "/" + n + "x" + n + "/apps/" + name + ".png";
}

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The largest image of the file: an ICO holds several.
QImage largestImage(const std::string& path) {
    QImageReader reader(toQString(path));
    QImage best;
    int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (!image.isNull() && (best.isNull() || image.width() * image.height() > best.width() * best.height()))
            best = image;
    }
    return best;
}

// The image on a transparent square of the size, scaled smoothly and
// centred.
QImage squareIcon(const QImage& source, int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    return icon;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool carriesId(const std::string& path, const std::string& objectId) {
    if (objectId.empty()) return false;
    QImageReader reader(toQString(path));
    return reader.text(kObjectIdKey) == toQString(objectId);
}

bool recorded(const ObjectRecord* old, const std::string& path) {
    if (!old) return false;
    return std::any_of(old->made.begin(), old->made.end(), [&](const MadeItem& item) { return item.path == path; });
}

}  // namespace

std::vector<int> themeIconSizes(int imageSize) {
    std::vector<int> sizes;
    for (int size : kUsualSizes) {
        if (size <= imageSize || sizes.empty()) sizes.push_back(size);
    }
    return sizes;
}

bool installThemeIcon(const std::string& image, const std::string& name, const std::string& objectId,
                      const ObjectRecord* old, std::vector<MadeItem>* made) {
    QImage source = largestImage(image);
    if (source.isNull()) return false;
    std::vector<int> sizes = themeIconSizes(std::max(source.width(), source.height()));
    for (int size : sizes) {
        std::string path = iconPath(size, name);
        if (exists(path) && !recorded(old, path) && !carriesId(path, objectId)) return false;
    }
    std::vector<MadeItem> written;
    for (int size : sizes) {
        std::string path = iconPath(size, name);
        QImage icon = squareIcon(source, size);
        if (!objectId.empty()) icon.setText(kObjectIdKey, toQString(objectId));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        bool ok = icon.save(&buffer, "PNG") && os2host::makeFolders(path.substr(0, path.rfind('/'))) &&
                  writeObjectFile(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), 0644);
        if (!ok) {
            // What this call wrote goes again, unless an earlier version made it.
            for (const MadeItem& item : written) {
                if (!recorded(old, item.path)) ::unlink(item.path.c_str());
            }
            return false;
        }
        written.push_back({"icon", path});
    }
    made->insert(made->end(), written.begin(), written.end());
    return true;
}

void refreshIcons() {
    // Theme caches are trusted only while no folder of the theme is newer.
    std::string folder = hicolorFolder();
    ::utimensat(AT_FDCWD, folder.c_str(), nullptr, 0);
}

}  // namespace os2wps
