// Draws the kiosk's four images: the power symbol in day and night colours (520 by 520) and the
// day/night half-circle icons (73 by 73). Usage: draw_images <output directory>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace
{

struct Colours {
    QColor background;
    QColor symbol;
};

const Colours day{QColor("#282828"), QColor("#d1d1d1")};
const Colours night{QColor("#020b17"), QColor("#555555")};

QImage canvas(int size, const Colours &colours)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colours.background);
    return image;
}

// A ring open at the top with a bar through the opening.
QImage powerSymbol(const Colours &colours)
{
    const int size = 520;
    QImage image = canvas(size, colours);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours.symbol, 44, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(size / 2.0 - 170, size / 2.0 - 150, 340, 340);
    painter.drawArc(ring, 120 * 16, 300 * 16);
    painter.drawLine(QPointF(size / 2.0, 60), QPointF(size / 2.0, 250));
    return image;
}

// A circle outline whose upper half (day) or lower half (night) is filled.
QImage halfCircle(const Colours &colours, int filledHalfStartDegrees)
{
    const int size = 73;
    QImage image = canvas(size, colours);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(6.5, 6.5, 60, 60);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.symbol);
    painter.drawPie(circle, filledHalfStartDegrees * 16, 180 * 16);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colours.symbol, 5));
    painter.drawEllipse(circle);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: draw_images <output directory>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QList<std::pair<QString, QImage>> images{
        {"power-symbol.png", powerSymbol(day)},
        {"nacht-power-symbol.png", powerSymbol(night)},
        {"dag-dagstand.png", halfCircle(day, 0)},
        {"nacht-nachtstand.png", halfCircle(night, 180)},
    };
    for (const auto &[name, image] : images) {
        if (!image.save(out.filePath(name), "PNG")) {
            err << "draw_images: cannot write " << out.filePath(name) << "\n";
            return 1;
        }
    }
    return 0;
}
