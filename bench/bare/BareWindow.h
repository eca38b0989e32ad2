#pragma once

// A program's window built directly in plain Qt, with nothing of the class
// library: the floor that the programs' start-up time and memory are
// measured against. The same widgets, texts, places, font, style and title.

#include <QApplication>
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
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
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
