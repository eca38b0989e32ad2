#include "vcl/MessageBox.h"
#include "vcl/qt/Accessibility.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/Handles.h"
#include "vcl/qt/QtWidgetset.h"
#include "vcl/qt/SpokenText.h"
#include "vcl/qt/Text.h"
#include "vcl/qt/Widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

namespace Vcl {

namespace {

TDialogMetrics DialogMetricsOf(const QFontMetrics &Metrics)
{
    return {AlphabetWidth(Metrics) / 52, Metrics.height()};
}

// The message text, wrapped at MaxWidth (between words, or anywhere in a word
// longer than a line), tabs expanded to every eighth average character.
// Lines past MaxHeight are left out and an ellipsis line says so, so that a
// huge text neither makes the box taller than the screen nor costs more than
// what fits.
class TMessageText : public QWidget, public TAccessibleSource
{
public:
    // Lead: what a screen reader reads before the text, the meaning of the
    // icon beside it ("Error: "), as part of the same label.
    TMessageText(const QString &Text, const QString &Lead, int MaxWidth, int MaxHeight, QWidget *Parent)
        : QWidget(Parent), FLead(Lead), FMaxWidth(MaxWidth), FMaxHeight(MaxHeight)
    {
        const TDialogMetrics units = DialogMetricsOf(QFontMetrics(font()));
        // A substitute font takes the classic text's width, so that the box
        // is as wide as designed; the spacing stays the dialog font's.
        setFont(FittedToClassicWidth(font(), Text.left(Fits(Text))));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(8.0 * std::max(1, units.AverageCharWidth));
        FLayout.setFont(font());
        FLayout.setTextOption(option);
        FLayout.setText(Text.left(Fits(Text)));
        LayOut();
        ClaimAccessible(this);
    }

    // A screen reader reads out what the box shows, in words.
    QAccessibleInterface *CreateAccessible() override
    {
        const int shown =
            FShownLines > 0 ? FLayout.lineAt(FShownLines - 1).textStart() + FLayout.lineAt(FShownLines - 1).textLength()
                            : 0;
        QString text = FLead + SpokenText(FLayout.text().left(shown));
        if (FTruncated)
            text += QChar(0x2026);
        return CreateAccessibleLabel(this, text);
    }

protected:
    // The control blocks take the colours of a scheme that changes while
    // the box is open.
    void changeEvent(QEvent *Event) override
    {
        QWidget::changeEvent(Event);
        if (Event->type() == QEvent::PaletteChange) {
            LayOut();
            update();
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < FShownLines; ++i)
            FLayout.lineAt(i).draw(&painter, QPointF(0, 0));
        if (FTruncated)
            painter.drawText(QRect(0, height() - fontMetrics().height(), width(), fontMetrics().height()),
                             Qt::AlignLeft, QString(QChar(0x2026)));
    }

private:
    // How much of Text could fit in the box's largest text area in this
    // font, at most: lines of its narrowest letter.
    qsizetype Fits(const QString &Text) const
    {
        const QFontMetrics metrics(font());
        const int lineHeight = std::max(1, metrics.height());
        const int narrowest = std::max(1, metrics.horizontalAdvance(QLatin1Char('i')));
        return std::min(Text.size(), qsizetype(FMaxWidth / narrowest + 1) * (FMaxHeight / lineHeight + 2));
    }

    // The lines that fit, with the control pictures in the colour of the
    // moment, and the widget's size for them.
    void LayOut()
    {
        const int lineHeight = std::max(1, QFontMetrics(font()).height());
        FLayout.setFormats(PictureFormats(FLayout.text()));
        FLayout.beginLayout();
        FShownLines = 0;
        FTruncated = false;
        qreal y = 0;
        qreal width = 0;
        for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
            line.setLineWidth(FMaxWidth);
            if (y + 2 * line.height() > FMaxHeight && y > 0) {
                FTruncated = true;
                break;
            }
            line.setPosition(QPointF(0, y));
            y += line.height();
            width = std::max(width, line.naturalTextWidth());
            ++FShownLines;
        }
        FLayout.endLayout();
        if (FTruncated)
            y += lineHeight;
        setFixedSize(int(std::ceil(width)), std::max(lineHeight, int(std::ceil(y))));
    }

    static QList<QTextLayout::FormatRange> PictureFormats(const QString &Shown)
    {
        QList<QTextLayout::FormatRange> formats;
        for (const TTextRun &run : ControlPictureRuns(Shown)) {
            QTextLayout::FormatRange range;
            range.start = int(run.Start);
            range.length = int(run.Length);
            range.format.setForeground(ControlPictureColor(QPalette::Window));
            formats.append(range);
        }
        return formats;
    }

    QTextLayout FLayout;
    int FShownLines = 0;
    bool FTruncated = false;
    QString FLead;
    int FMaxWidth;
    int FMaxHeight;
};

// What the stop icon stands for. It is read out in the message's own label:
// Orca 48 skips a label of fewer than three words in an alert.
QString StopIconText()
{
    return QString::fromLatin1(StopIconMeaning);
}

// The stop icon: a picture named for its meaning.
class TStopIcon : public QLabel, public TAccessibleSource
{
public:
    explicit TStopIcon(QWidget *Parent) : QLabel(Parent) { ClaimAccessible(this); }

    QAccessibleInterface *CreateAccessible() override { return CreateAccessibleImage(this, StopIconText()); }
};

// The width of a caption in the bold title font, and that font's height.
struct TCaptionMeasures
{
    int Width = 0;
    int Height = 0;
};

// Finding the title font costs more than the rest of a box, and every box
// has the application's title as its caption: its measures are kept.
TCaptionMeasures MeasureCaption(const QString &Caption)
{
    static QString measured;
    static TCaptionMeasures kept;
    if (kept.Height == 0 || Caption != measured) {
        QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        title.setBold(true);
        const QFontMetrics metrics(title);
        measured = Caption;
        kept = {metrics.horizontalAdvance(Caption), metrics.height()};
    }
    return kept;
}

// The OK button holds the focus, so that a screen reader names it when the
// box opens, as it does in the toolkit's own boxes; but every key goes on
// to the box, which alone decides what closes it (Space does not), and no
// focus frame is drawn, so that the box looks as it always has.
class TOkButton : public QPushButton
{
public:
    explicit TOkButton(QWidget *Parent) : QPushButton(QStringLiteral("OK"), Parent) {}

protected:
    void keyPressEvent(QKeyEvent *Event) override { Event->ignore(); }
    void keyReleaseEvent(QKeyEvent *Event) override { Event->ignore(); }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

// The window a box belongs to: the active one, or, where Qt has not made
// one active yet (under Wayland keys can come first), the main form's.
QWidget *BoxOwner()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const TForm *main = Application->MainForm();
    return main && main->Handle() ? WidgetOf(main) : nullptr;
}

// Whether the box frames itself: as a Wayland client whose windows Qt
// frames (mutter frames no Wayland client's window; sway does, where asked),
// since Qt's frame of Qt 6.4 draws minimise and maximise buttons whatever a
// window asks for. Its owner, framed already, tells.
bool FramesItself(const QWidget *Owner)
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && Owner && Owner->windowHandle() &&
           !Owner->windowHandle()->frameMargins().isNull();
}

// The title bar a box that frames itself draws: its caption, centred in the
// bold title font as window managers draw it, in the scheme's highlight, and
// a close button; a press on it moves the box, as on a frame.
class TBoxTitleBar : public QWidget
{
public:
    TBoxTitleBar(const QString &Caption, QDialog *Box) : QWidget(Box), FCaption(Caption)
    {
        QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        title.setBold(true);
        setFont(title);
        FClose = new QToolButton(this);
        FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
        FClose->setAutoRaise(true);
        FClose->setFocusPolicy(Qt::NoFocus);
        FClose->setAccessibleName(QStringLiteral("Close"));
        connect(FClose, &QToolButton::clicked, Box, &QDialog::reject);
        setFixedHeight(fontMetrics().height() + 10);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int side = height() - 4;
        FClose->setGeometry(width() - side - 2, 2, side, side);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        const int room = width() - 2 * height();
        painter.drawText(QRect(height(), 0, room, height()), Qt::AlignCenter,
                         fontMetrics().elidedText(FCaption, Qt::ElideRight, room));
    }

    void mousePressEvent(QMouseEvent *Event) override
    {
        if (Event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }

private:
    QString FCaption;
    QToolButton *FClose = nullptr;
};

// The classic message box: fixed size, centred on the screen, the
// application's title as caption, one OK button that is both default and
// cancel. Enter or Esc without Shift, Ctrl or Alt closes it; Ctrl+C copies
// its texts; every other key is ignored. It is a modal dialog of its form,
// which a Wayland compositor places as it places dialogs.
class TMessageForm : public QDialog, public TAccessibleSource
{
public:
    TMessageForm(const QString &Caption, const QString &Message, const QString &Shown, bool StopIcon)
        : QDialog(BoxOwner()), FCaption(Caption), FMessage(Message)
    {
        InstallAccessibility();
        setWindowTitle(Caption);
        setWindowModality(Qt::ApplicationModal);
        // Qt drops the frameless hint beside the title bar's (customized).
        if (FramesItself(parentWidget())) {
            setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
            FTitleBar = new TBoxTitleBar(Caption, this);
        } else {
            setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
        }
        setFocusPolicy(Qt::NoFocus);
        // The fonts for the screen the box opens on, its owner's.
        const TRatioScope ratio(DevicePixelRatioOf(parentWidget()));
        setFont(DialogFont());
        Build(Shown, StopIcon);
        ClaimAccessible(this);
    }

    // Announced as an alert, by its caption, with its text, as screen
    // readers present the toolkit's own message boxes.
    QAccessibleInterface *CreateAccessible() override { return CreateAccessibleAlert(this); }

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        const Qt::KeyboardModifiers held = Event->modifiers();
        switch (MessageBoxKeyAction(BoxKey(Event->key()), held & Qt::ShiftModifier, held & Qt::ControlModifier,
                                    held & Qt::AltModifier)) {
        case TBoxKeyAction::Close:
            accept();
            break;
        case TBoxKeyAction::Copy:
            CopyToClipboard();
            break;
        case TBoxKeyAction::Ignore:
            break;
        }
        Event->accept();
    }

private:
    void Build(const QString &Shown, bool StopIcon)
    {
        const TDialogMetrics units = DialogMetricsOf(fontMetrics());
        const QScreen *primary = QGuiApplication::primaryScreen();
        const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
        const int chrome = 2 * units.VertMargin + units.VertSpacing + units.ButtonHeight + 64;
        // What the box shows lies below its own title bar, where it has one.
        const int top = FTitleBar ? FTitleBar->height() : 0;
        int iconSize = 0;
        if (StopIcon) {
            auto *icon = new TStopIcon(this);
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size));
            icon->setGeometry(units.HorzMargin, units.VertMargin + top, size, size);
            iconSize = size;
        }
        auto *text = new TMessageText(Shown, StopIcon ? StopIconText() + QStringLiteral(": ") : QString(),
                                      screen.width() / 2, std::max(1, screen.height() - chrome), this);
        const TMessageBoxLayout layout =
            LayOutMessageBox(units, iconSize, text->width(), text->height(), CaptionRoom());
        text->move(layout.TextLeft, layout.TextTop + top);

        auto *ok = new TOkButton(this);
        ok->setDefault(true);
        ok->setFocusPolicy(Qt::StrongFocus);
        ok->setFocus();
        ok->setGeometry(layout.ButtonLeft, layout.ButtonTop + top, layout.ButtonWidth, layout.ButtonHeight);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);

        if (FTitleBar)
            FTitleBar->setGeometry(0, 0, layout.ClientWidth, top);
        setFixedSize(layout.ClientWidth, layout.ClientHeight + top);
        CentreOn(screen);
    }

    // Window managers centre the caption, in a bold title font, in the title
    // bar, between the window's icon and up to three buttons, each about as
    // wide as the bar is high (the owner's, where it is framed). So that the
    // caption keeps clear of them at any scale, the box leaves room for
    // three of them on either side.
    int CaptionRoom() const
    {
        const QWidget *owner = parentWidget();
        const int framed = owner && owner->windowHandle() ? owner->windowHandle()->frameMargins().top() : 0;
        const TCaptionMeasures title = MeasureCaption(FCaption);
        return title.Width + 6 * (framed > 0 ? framed : 2 * title.Height);
    }

    void showEvent(QShowEvent *Event) override
    {
        QDialog::showEvent(Event);
        if (windowHandle() && !windowHandle()->frameMargins().isNull())
            CentreOn(FScreen);
    }

    // Centres the outer window, frame included: its own frame once the
    // window system has told it, until then the frame of its owner.
    void CentreOn(const QRect &Screen)
    {
        FScreen = Screen;
        QMargins frame;
        if (windowHandle() && !windowHandle()->frameMargins().isNull())
            frame = windowHandle()->frameMargins();
        else if (const QWidget *owner = parentWidget(); owner && owner->windowHandle())
            frame = owner->windowHandle()->frameMargins();
        const int outerWidth = width() + frame.left() + frame.right();
        const int outerHeight = height() + frame.top() + frame.bottom();
        move(Screen.x() + (Screen.width() - outerWidth) / 2, Screen.y() + (Screen.height() - outerHeight) / 2);
    }

    static TBoxKey BoxKey(int Key)
    {
        switch (Key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return TBoxKey::Enter;
        case Qt::Key_Escape:
            return TBoxKey::Escape;
        case Qt::Key_C:
            return TBoxKey::C;
        default:
            return TBoxKey::Other;
        }
    }

    void CopyToClipboard()
    {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(MessageBoxClipboardText(FCaption.toStdString(), FMessage.toStdString())));
    }

    QString FCaption;
    QString FMessage;
    QRect FScreen;
    TBoxTitleBar *FTitleBar = nullptr;
};

void RunBox(const AnsiString &Msg, const QString &Shown, bool StopIcon)
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    {
        TMessageForm box(ToUnicode(Application->Title()), ToUnicode(Msg), Shown, StopIcon);
        box.exec();
    }
    // Give the focus back ourselves rather than trust a window manager to.
    if (focus) {
        focus->activateWindow();
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace

void TQtWidgetset::ShowMessageBox(const AnsiString &Msg, bool StopIcon)
{
    if (!StopIcon) {
        RunBox(Msg, WithControlPictures(ToUnicode(Msg), TTabs::Keep), false);
        return;
    }
    QString shown = ToUnicode(Msg);
    shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    RunBox(Msg, shown, true);
}

} // namespace Vcl
