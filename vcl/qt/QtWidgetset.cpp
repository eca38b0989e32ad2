/*
 * Creates the QApplication, runs its event loop and takes it down again, and answers questions
 * about screen scale and text size. Start comes before Run, since it sets up the application
 * object, style and palette that the windows use; Stop comes after, destroying that object before
 * a caught stop signal ends the process. The free functions find the Qt widget behind a handle and
 * choose a device pixel ratio, which a TRatioScope overrides through one shared static.
 */
#include "vcl/qt/QtWidgetset.h"

#include "vcl/qt/DesktopAppearance.h"
#include "vcl/qt/Handles.h"
#include "vcl/qt/InputMethodWatch.h"
#include "vcl/qt/InputMethods.h"
#include "vcl/qt/Platform.h"
#include "vcl/qt/StopSignals.h"
#include "vcl/qt/Widgets.h"
#include "vcl/qt/XpmImage.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdio>

namespace Vcl {

int ScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Rounded rather than cut, so that 95.8 gives 96 and not 95.
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

namespace {

qreal &ScopedRatio()
{
    static qreal ratio = 0.0; // none
    return ratio;
}

} // namespace

qreal ScreenDevicePixelRatio()
{
    if (ScopedRatio() > 0.0)
        return ScopedRatio();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Scopes nest: with 2.0 outside and 1.5 inside, the inner one's end brings back 2.0. They must
// therefore end in the reverse order of their start.
TRatioScope::TRatioScope(qreal Ratio) : FSaved(ScopedRatio())
{
    ScopedRatio() = Ratio;
}

TRatioScope::~TRatioScope()
{
    ScopedRatio() = FSaved;
}

qreal DevicePixelRatioOf(const QWidget *Widget)
{
    // A window has no handle until its native window exists; until then the scoped or primary
    // screen's ratio stands in.
    const QWindow *window = Widget ? Widget->window()->windowHandle() : nullptr;
    return window ? window->devicePixelRatio() : ScreenDevicePixelRatio();
}

QWidget *WidgetOf(const TWSControl *Handle)
{
    // The cast gives null both for a null handle and for one that holds no Qt widget.
    const auto *holder = dynamic_cast<const TQtWidgetHolder *>(Handle);
    return holder ? holder->Widget() : nullptr;
}

QWidget *WidgetOf(const TControl *Control)
{
    return Control ? WidgetOf(Control->Handle()) : nullptr;
}

TWidgetset &Widgetset()
{
    // Never destroyed: the application object, a static too, asks it at the
    // very end whether the toolkit is still up.
    static TQtWidgetset *const widgetset = new TQtWidgetset;
    return *widgetset;
}

TQtWidgetset::TQtWidgetset() = default;

TQtWidgetset::~TQtWidgetset() = default;

AnsiString TQtWidgetset::ProgramName(int argc, char **argv)
{
    return argc > 0 && argv[0] ? AnsiString(argv[0]) : AnsiString();
}

bool TQtWidgetset::Start(int &argc, char **argv, const AnsiString &Title)
{
    if (!QCoreApplication::instance()) {
        // Qt reads its environment while the application object is constructed, so the platform
        // and scaling must be settled before that. An application that already exists skips all
        // this and gets only the style and colours.
        const TPlatformChoice platform = ChoosePlatform(ProbeSession());
        if (!platform.Error.empty()) {
            std::fprintf(stderr, "%s: %s\n", Title.c_str(), platform.Error.c_str());
            return false;
        }
        if (!platform.Platform.empty())
            qputenv("QT_QPA_PLATFORM", platform.Platform.c_str());
        if (!platform.Note.empty())
            std::fprintf(stderr, "%s: %s\n", Title.c_str(), platform.Note.c_str());
        // Forms are laid out in pixels and scaled by the library itself.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        HushQtSelfChecks();
        PrepareInputMethodFrontend();
        // QApplication keeps referring to argc and argv, so both must outlive it.
        FApplication = std::make_unique<QApplication>(argc, argv);
        StartInputMethodWatch();
    }
    // The style goes first: ChooseSystemColours may take its palette from it.
    QApplication::setStyle(QStringLiteral("Windows"));
    ChooseSystemColours();
    FollowDesktopAppearance();
    return true;
}

bool TQtWidgetset::Started() const
{
    return QCoreApplication::instance() != nullptr;
}

int TQtWidgetset::Run(TForm &MainForm)
{
    // Said once the program is sure to show a window: a start that fails
    // says only why.
    if (const QString note = MissingFontsNote(); !note.isEmpty())
        std::fprintf(stderr, "%s: %s\n", Application->Title().c_str(), note.toLocal8Bit().constData());
    MainForm.Show();
    CatchStopSignals();
    // A stop signal ends this loop with code 0; Stop later raises the signal itself.
    const int code = QApplication::exec();
    // The focus does not leave a control that goes with its window.
    RestoreInputMethod();
    return code;
}

void TQtWidgetset::Terminate()
{
    QCoreApplication::quit();
}

void TQtWidgetset::Stop()
{
    // Must precede the raise, which never returns and would leave the application undestroyed.
    FApplication.reset();
    if (const int signal = CaughtStopSignal())
        RaiseStopSignal(signal);
}

bool TQtWidgetset::AbandonAtExit()
{
    if (!FApplication)
        return false;
    // Gives up ownership without destroying the object, so a second call returns false.
    static_cast<void>(FApplication.release());
    return true;
}

void TQtWidgetset::SetApplicationIcon(const char *FileName, const unsigned char *Data, std::size_t Size)
{
    // The name's suffix picks the decoder ("app.xpm" gives "XPM"); for other suffixes Qt goes by
    // the data.
    const QByteArray format = QFileInfo(QString::fromLocal8Bit(FileName)).suffix().toUpper().toLatin1();
    const QImage picture =
        format == "XPM" ? XpmImage({reinterpret_cast<const char *>(Data), Size}) : QImage::fromData(Data, int(Size));
    if (picture.isNull())
        throw Exception(AnsiString("the icon ") + FileName + " is not a picture Qt can read");
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

int TQtWidgetset::ScreenPixelsPerInch() const
{
    // Without the qualifier this would call itself without end.
    return Vcl::ScreenPixelsPerInch();
}

int TQtWidgetset::TextHeight(const TFont &Font) const
{
    return QFontMetrics(ToQFont(Font)).height();
}

} // namespace Vcl
