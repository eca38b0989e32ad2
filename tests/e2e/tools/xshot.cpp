// Saves a picture of the X screen, or of a rectangle of it, as PNG: the e2e
// tests keep one when they fail, and the README's screenshots are made with
// it. With --ink it prints instead how far text reaches in the rectangle:
// the offset of the rightmost column that holds a dark pixel, or -1. With
// --ink-height it prints how many rows a picture's dark pixels span (0 for
// none), which tells glyphs drawn at a scale from glyphs left at 1x. With
// --contrast it prints the rectangle's background, its commonest colour, as
// #rrggbb, and the highest contrast ratio (WCAG's) of any of its pixels
// against it: that of the text or the blocks drawn on it.

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int RightmostInk(const QImage &Image)
{
    for (int x = Image.width() - 1; x >= 0; --x)
        for (int y = 0; y < Image.height(); ++y)
            if (qGray(Image.pixel(x, y)) < 96)
                return x;
    return -1;
}

int InkHeight(const QImage &Image)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (qGray(Image.pixel(x, y)) < 96) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// WCAG's relative luminance of an sRGB colour.
double Luminance(QRgb Colour)
{
    const auto linear = [](int Channel) {
        const double c = Channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(Colour)) + 0.7152 * linear(qGreen(Colour)) + 0.0722 * linear(qBlue(Colour));
}

void PrintContrast(const QImage &Image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            ++counts[Image.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double highest = 1.0;
    const double base = Luminance(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double other = Luminance(it.key());
        highest = std::max(highest, (std::max(base, other) + 0.05) / (std::min(base, other) + 0.05));
    }
    std::printf("#%06x %.2f\n", background & 0xFFFFFFu, highest);
}

} // namespace

int main(int argc, char *argv[])
{
    // Rectangles are in the screen's own pixels, whatever Xft.dpi says.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--ink-height") == 0) {
        const QImage picture(QString::fromLocal8Bit(argv[2]));
        if (picture.isNull()) {
            std::fprintf(stderr, "xshot: cannot read %s\n", argv[2]);
            return 1;
        }
        std::printf("%d\n", InkHeight(picture));
        return 0;
    }
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: xshot <file.png> [<left> <top> <width> <height>]\n"
                             "       xshot --ink <left> <top> <width> <height>\n"
                             "       xshot --contrast <left> <top> <width> <height>\n"
                             "       xshot --ink-height <picture.png>\n");
        return 2;
    }
    const auto number = [&](int i) { return argc == 6 ? std::atoi(argv[i]) : (i < 4 ? 0 : -1); };
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, number(2), number(3), number(4), number(5));
    if (std::strcmp(argv[1], "--ink") == 0) {
        std::printf("%d\n", RightmostInk(shot.toImage()));
        return 0;
    }
    if (std::strcmp(argv[1], "--contrast") == 0) {
        PrintContrast(shot.toImage());
        return 0;
    }
    if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "xshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
