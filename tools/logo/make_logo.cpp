// Draws resources/larkspan_logo.png: a violet object on a tilted orbit around
// a golden sun, on a night-blue tile, and resources/larkspan.ico, the Windows
// icon of the program and its installer. Run once when the design changes:
//   make_logo resources/larkspan_logo.png resources/larkspan.ico
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void put16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xff)).append(static_cast<char>(v >> 8));
}
void put32(QByteArray& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// An icon file whose images are PNGs (Windows Vista and later read those).
bool save_icon(const QImage& image, const char* path) {
    const std::vector<int> sizes{16, 24, 32, 48, 64, 256};
    std::vector<QByteArray> pngs;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        pngs.push_back(png);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, static_cast<std::uint16_t>(sizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        out.append(static_cast<char>(size == 256 ? 0 : size)).append(static_cast<char>(size == 256 ? 0 : size));
        out.append('\0').append('\0');  // no palette, reserved
        put16(out, 1);                   // colour planes
        put16(out, 32);                  // bits per pixel
        put32(out, static_cast<std::uint32_t>(pngs[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out.append(png);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_logo OUTPUT.png [OUTPUT.ico]\n");
        return 2;
    }
    constexpr int SIZE = 256;
    QImage image(SIZE, SIZE, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, SIZE);
    sky.setColorAt(0, QColor("#243b7a"));
    sky.setColorAt(1, QColor("#101a3c"));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, SIZE - 16, SIZE - 16), 44, 44);
    p.fillPath(tile, sky);

    // A few faint stars.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    for (const QPointF star : {QPointF(58, 62), QPointF(196, 52), QPointF(206, 196), QPointF(64, 204), QPointF(150, 36)}) {
        p.drawEllipse(star, 2.6, 2.6);
    }

    const QPointF centre(SIZE / 2.0, SIZE / 2.0);
    p.save();
    p.translate(centre);
    p.rotate(-28);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor("#9ec9ff"), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(0, 0), 98, 46);
    p.restore();

    QRadialGradient sun(centre, 34);
    sun.setColorAt(0, QColor("#fff1b8"));
    sun.setColorAt(0.6, QColor("#ffc94a"));
    sun.setColorAt(1, QColor("#f29d1e"));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(centre, 30, 30);

    // The object, a quarter of the way round the orbit.
    const double angle = 2.3;
    const double rad = -28 * std::numbers::pi / 180;
    const QPointF local(98 * std::cos(angle), 46 * std::sin(angle));
    const QPointF object = centre + QPointF(local.x() * std::cos(rad) - local.y() * std::sin(rad),
                                           local.x() * std::sin(rad) + local.y() * std::cos(rad));
    p.setBrush(QColor("#b88cff"));
    p.setPen(QPen(Qt::white, 5));
    p.drawEllipse(object, 19, 19);
    p.end();
    if (!image.save(argv[1])) return 1;
    return argc == 3 && !save_icon(image, argv[2]) ? 1 : 0;
}
