// Draws resources/larkspan_logo.png: a violet object on a tilted orbit around
// a golden sun, on a night-blue tile. Run once when the design changes:
//   make_logo resources/larkspan_logo.png
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>
#include <cmath>
#include <numbers>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_logo OUTPUT.png\n");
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
    return image.save(argv[1]) ? 0 : 1;
}
