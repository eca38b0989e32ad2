#pragma once

// A program's window built directly in plain Qt, with nothing of the class
// library: the floor that the programs' start-up time and memory are
// measured against. The same widgets, texts, places, fonts, style and title.

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStyle>
#include <QWidget>

struct TBareLabel
{
    int Left, Top, Width, Height;
    bool AutoSize;
    const char *Text;
};

inline void StartBareQt()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

inline void StyleBareWindow(QWidget &Window, const char *Title)
{
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The classic fonts, loaded as plain Qt would: the Latin one from its
    // file (fontconfig rejects bitmap fonts), the Chinese one by its name.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf"));
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Bitmap Song")});
    font.setPixelSize(11);
    Window.setFont(font);
    Window.setWindowTitle(QString::fromUtf8(Title));
}

template <std::size_t N> void AddBareLabels(QWidget &Window, const TBareLabel (&Labels)[N])
{
    for (const TBareLabel &item : Labels) {
        auto *label = new QLabel(QString::fromUtf8(item.Text), &Window);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(item.Left, item.Top, item.Width, item.Height);
        if (item.AutoSize)
            label->adjustSize();
    }
}
