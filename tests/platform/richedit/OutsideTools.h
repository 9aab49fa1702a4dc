#pragma once
// What the tests that run other programs on documents share: the Qt application, writing
// a file, whether a program is on PATH, and a small picture.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <fstream>
#include <string>

namespace outside {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "outside_documents_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A 40 x 20 picture: a red band over blue, so its kind and size show.
inline QByteArray pngBytes() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 200));
    QPainter(&image).fillRect(0, 0, 40, 8, QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace outside
