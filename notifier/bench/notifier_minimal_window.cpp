// notifier_minimal_window: the smallest Qt widgets program with a window like the
// notifier's main window (same size in pixels and the same light grey), the
// yardstick of the start-up benchmark. With --list the window also shows a
// list of twenty lines of text, as the notifier's window does.
//
//   notifier_minimal_window [WIDTH HEIGHT [--list]]

#include <QApplication>
#include <QListWidget>
#include <QPalette>
#include <QWidget>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Minimal Qt window");
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(204, 204, 204));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    int width = argc > 2 ? std::atoi(argv[1]) : 336;
    int height = argc > 2 ? std::atoi(argv[2]) : 168;
    window.setFixedSize(width, height);
    if (argc > 3 && std::strcmp(argv[3], "--list") == 0) {
        auto* list = new QListWidget(&window);
        list->setGeometry(6, 14, width - 12, height - 40);
        for (int i = 0; i < 20; ++i)
            list->addItem(QString("Person %1   03/%2/70  (%3 days)").arg(i).arg(i + 1).arg(i * 7));
    }
    window.show();
    return app.exec();
}
