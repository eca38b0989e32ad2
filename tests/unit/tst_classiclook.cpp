// The windows as designed: the real form descriptions of both programs, in
// the classic fonts (or, run with VCL_FONT_PATH pointing nowhere, in the
// condensed substitutes), at every resolution a desktop offers: 96, 120,
// 144, 168, 192 and 288 pixels per inch.

#include "TestSupport.h"

#include "vcl/qt/Fonts.h"
#include "vcl/qt/Text.h"
#include "vcl/qt/Widgets.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <map>
#include <set>

namespace {

const char *const CardboxForm = SOURCE_DIR "/cardbox/TestKeyPressed.dfm";
const char *const CardwatchForm = SOURCE_DIR "/cardwatch/TestKeyPressed.dfm";

std::unique_ptr<TTestForm> OpenForm(const QString &File)
{
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(File));
    // Read as a test form, whose published table stands in for TForm1's.
    std::string text = file.readAll().toStdString();
    text.replace(text.find(": TForm1"), 8, ": TTestForm");
    return BuildForm(text, [](TPublisher &p) {
        p.NotifyHandler("FormCreate", [](TObject *) {});
        p.KeyPressHandler("FormKeyPress", [](TObject *, char &) {});
        p.KeyPressHandler("Edit_Input_IDKeyPress", [](TObject *, char &) {});
    });
}

TLabel *Label(TForm &Form, const QString &Name)
{
    auto *label = dynamic_cast<TLabel *>(Form.FindComponent(AnsiString(Name.toStdString())));
    if (!label)
        qFatal("no label %s", qPrintable(Name));
    return label;
}

// How wide the label's text is in the font it is drawn in.
int TextWidth(const TLabel &Label)
{
    const auto *label = static_cast<const QLabel *>(Vcl::WidgetOf(&Label));
    return QFontMetrics(label->font()).horizontalAdvance(label->text());
}

// Every label of both forms, and the width of its text in the classic
// fonts at 96 dpi: as designed, and what a substitute is fitted to.
struct TLabelCase
{
    const char *Form;
    const char *Name;
    int ClassicTextWidth;
};
const TLabelCase Labels[] = {
    {CardboxForm, "Label1", 168},   {CardboxForm, "Label2", 360},   {CardboxForm, "Label3", 228},
    {CardboxForm, "Label4", 198},   {CardboxForm, "Label5", 334},   {CardboxForm, "Label6", 216},
    {CardboxForm, "Label7", 108},   {CardboxForm, "Label8", 187},   {CardboxForm, "Label9", 97},
    {CardboxForm, "Label10", 235},  {CardwatchForm, "Label1", 192}, {CardwatchForm, "Label2", 504},
    {CardwatchForm, "Label3", 297}, {CardwatchForm, "Label4", 308}, {CardwatchForm, "Label5", 408},
    {CardwatchForm, "Label6", 315}, {CardwatchForm, "Label7", 370}, {CardwatchForm, "Label8", 296},
};

// Whether the windows are drawn in the classic fonts, and if not, why the
// checks of their pixels cannot run here.
QString WhyNotClassic()
{
    if (!qEnvironmentVariableIsEmpty("VCL_FONT_PATH"))
        return QStringLiteral("the classic fonts are hidden (VCL_FONT_PATH)");
    QStringList missing;
    if (!Vcl::ClassicLatinFontInstalled())
        missing << QStringLiteral("MS Sans Serif (fonts-wine)");
    if (!Vcl::ClassicCjkFontInstalled())
        missing << QStringLiteral("WenQuanYi Bitmap Song (xfonts-wqy)");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("not installed here: %1").arg(missing.join(QStringLiteral(", ")));
}

// The resolutions of 100 %, 125 %, 150 %, 175 %, 200 % and 300 % scale.
const int Resolutions[] = {96, 120, 144, 168, 192, 288};

QString FormName(const QString &Form)
{
    return Form == QLatin1String(CardboxForm) ? QStringLiteral("cardbox") : QStringLiteral("cardwatch");
}

// Each control's bounds as the description gives them.
std::map<std::string, QRect> DesignedBounds(TForm &Form)
{
    std::map<std::string, QRect> bounds;
    for (int i = 0; i < Form.ControlCount(); ++i) {
        const TControl *control = Form.Controls(i);
        bounds[control->Name().c_str()] =
            QRect(control->GetLeft(), control->GetTop(), control->GetWidth(), control->GetHeight());
    }
    return bounds;
}

// A palette of a desktop's colour scheme: face, text background, text,
// highlight.
QPalette Scheme(QColor Face, QColor Base, QColor Text, QColor Highlight)
{
    QPalette palette(Text, Face, Face.lighter(), Face.darker(), Face.darker(150), Text, Text, Base, Face);
    palette.setColor(QPalette::Highlight, Highlight);
    return palette;
}

// The colour of the first control picture in the memo.
QColor PictureColour(TMemo &Memo)
{
    const QTextDocument *document = static_cast<QPlainTextEdit *>(Vcl::WidgetOf(&Memo))->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().isEmpty() && Vcl::IsControlPicture(it.fragment().text().front()))
                return it.fragment().charFormat().foreground().color();
    return {};
}

// The colour a control draws its background (Text: its text) in.
QColor Drawn(TControl &Control, bool Text = false)
{
    const QWidget *widget = Vcl::WidgetOf(&Control);
    return widget->palette().color(Text ? widget->foregroundRole() : widget->backgroundRole());
}

} // namespace

class TestClassicLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString why = WhyNotClassic(); !why.isEmpty())
            qInfo("the classic fonts' own pixels are not checked, %s; the substitutes are checked instead",
                  qPrintable(why));
        else
            qInfo("the classic fonts are installed");
    }

    void labelsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("classicTextWidth");
        for (const int dpi : Resolutions)
            for (const TLabelCase &label : Labels)
                QTest::addRow("%s %s at %d dpi", qPrintable(FormName(QLatin1String(label.Form))), label.Name, dpi)
                    << QString::fromUtf8(label.Form) << QString::fromUtf8(label.Name) << dpi << label.ClassicTextWidth;
    }

    // Every label's text is whole, and at the design resolution it is as
    // wide as the classic fonts draw it: exactly in them, within a pixel
    // or two in the substitutes, which are fitted to it.
    void labelsShowTheirWholeText()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        QFETCH(int, dpi);
        QFETCH(int, classicTextWidth);
        const auto window = OpenForm(form);
        window->ScaleForDpi(dpi);
        const TLabel *label = Label(*window, name);
        qInfo("%s %s at %d dpi: %s, label %d px, text %d px", qPrintable(FormName(form)), qPrintable(name), dpi,
              label->GetAutoSize() ? "AutoSize" : "fixed", label->GetWidth(), TextWidth(*label));
        QVERIFY2(TextWidth(*label) <= label->GetWidth(), "the label's text is clipped");
        const QFontMetrics metrics(Vcl::WidgetOf(label)->font());
        QVERIFY2(metrics.height() <= label->GetHeight() + 2,
                 qPrintable(
                     QStringLiteral("%1 px high text in a %2 px label").arg(metrics.height()).arg(label->GetHeight())));
        if (dpi != 96)
            return;
        const int tolerance = WhyNotClassic().isEmpty() ? 0 : 3;
        QVERIFY2(qAbs(TextWidth(*label) - classicTextWidth) <= tolerance,
                 qPrintable(QStringLiteral("text %1 px wide, %2 in the classic fonts")
                                .arg(TextWidth(*label))
                                .arg(classicTextWidth)));
    }

    void digitZeroIsThirteenPixelsHigh()
    {
        if (!Vcl::ClassicLatinFontInstalled())
            QSKIP(qPrintable(QStringLiteral("MS Sans Serif's 13 pixel strike: ") + WhyNotClassic()));
        for (const char *form : {CardboxForm, CardwatchForm}) {
            const auto window = OpenForm(QString::fromUtf8(form));
            QCOMPARE(QFontMetrics(Vcl::WidgetOf(window)->font()).height(), 13);
            QCOMPARE(QFontInfo(Vcl::WidgetOf(window)->font()).family(), QStringLiteral("MS Sans Serif"));
        }
    }

    void scalesByTheStrikeAtOtherResolutions_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("fontHeight");
        QTest::addColumn<int>("cell"); // the classic strike's height of "0"; 0: the substitute's
        for (const QString &form : {QString::fromUtf8(CardboxForm), QString::fromUtf8(CardwatchForm)}) {
            QTest::addRow("%s at 120 dpi", qPrintable(FormName(form))) << form << 120 << -14 << 16;
            QTest::addRow("%s at 144 dpi", qPrintable(FormName(form))) << form << 144 << -17 << 20;
            QTest::addRow("%s at 168 dpi", qPrintable(FormName(form))) << form << 168 << -19 << 0;
            QTest::addRow("%s at 192 dpi", qPrintable(FormName(form))) << form << 192 << -22 << 0;
            QTest::addRow("%s at 288 dpi", qPrintable(FormName(form))) << form << 288 << -33 << 0;
        }
    }

    void scalesByTheStrikeAtOtherResolutions()
    {
        QFETCH(QString, form);
        QFETCH(int, dpi);
        QFETCH(int, fontHeight);
        QFETCH(int, cell);
        const auto window = OpenForm(form);
        const std::map<std::string, QRect> designed = DesignedBounds(*window);
        const QSize outer(window->GetWidth(), window->GetHeight());

        window->ScaleForDpi(dpi);

        QCOMPARE(window->Font->GetHeight(), fontHeight);
        QCOMPARE(QSize(window->GetWidth(), window->GetHeight()), outer);
        if (!Vcl::ClassicLatinFontInstalled() || cell == 0)
            cell = QFontMetrics(Vcl::WidgetOf(window)->font()).height();
        QCOMPARE(QFontMetrics(Vcl::WidgetOf(window)->font()).height(), cell);
        for (int i = 0; i < window->ControlCount(); ++i) {
            const TControl *control = window->Controls(i);
            const QRect was = designed.at(control->Name().c_str());
            const auto *label = dynamic_cast<const TLabel *>(control);
            QCOMPARE(control->GetLeft(), MulDiv(was.left(), cell, 13));
            QCOMPARE(control->GetTop(), MulDiv(was.top(), cell, 13));
            if (label && label->GetAutoSize())
                continue; // sized to its text in the scaled font
            QCOMPARE(control->GetWidth(), MulDiv(was.width(), cell, 13));
            QCOMPARE(control->GetHeight(), MulDiv(was.height(), cell, 13));
            if (label)
                QVERIFY2(TextWidth(*label) <= label->GetWidth(), control->Name().c_str());
        }
    }

    // Each control character is drawn by the library's control font as a
    // picture of its own, one per character, in the ID box, the list and
    // the message alike (they share the form's font).
    void controlCharactersHaveDistinctPictures()
    {
        const auto window = OpenForm(QString::fromUtf8(CardboxForm));
        const QFont font = Vcl::WidgetOf(window)->font();
        std::set<QByteArray> pictures;
        std::vector<int> codes;
        for (int code = 0; code < 32; ++code)
            codes.push_back(code);
        codes.push_back(127);
        for (const int code : codes) {
            const QString shown = Vcl::WithControlPictures(QString(QChar(char16_t(code))));
            QCOMPARE(shown.size(), 1);
            QTextLayout layout(shown, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().rawFont().familyName(), QStringLiteral("VCL Controls"));
            QImage image(40, 30, QImage::Format_Grayscale8);
            image.fill(Qt::white);
            QPainter painter(&image);
            layout.draw(&painter, QPointF(0, 0));
            painter.end();
            const QByteArray bits(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
            QVERIFY2(image != QImage(image.size(), image.format()).copy() && bits.count(char(0xFF)) < bits.size(),
                     qPrintable(QStringLiteral("code %1 draws nothing").arg(code)));
            QVERIFY2(pictures.insert(bits).second, qPrintable(QStringLiteral("code %1 looks like another").arg(code)));
        }
    }

    // The system colours follow the desktop's colour scheme where its
    // platform theme gives one, also when it changes while the program
    // runs; where none is given (Qt's own default palette) they are the
    // classic ones. The control pictures take the scheme's highlight, or
    // its text colour where the highlight is too faint on the list.
    void followsTheDesktopsColourScheme()
    {
        QApplication::setStyle(QStringLiteral("Windows")); // as the programs start
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(fusion->standardPalette());
        Vcl::ChooseSystemColours();
        QCOMPARE(QApplication::palette().color(QPalette::Button), QColor(0xd4, 0xd0, 0xc8));
        QCOMPARE(Vcl::ControlPictureColor(QPalette::Base), QColor(0x00, 0x5a, 0xb4));

        QApplication::setPalette(
            Scheme(QColor(49, 54, 59), QColor(35, 38, 41), QColor(239, 240, 241), QColor(61, 174, 233)));
        Vcl::ChooseSystemColours();
        const auto form = OpenForm(QLatin1String(CardboxForm));
        auto *memo = dynamic_cast<TMemo *>(form->FindComponent("Memo1"));
        QVERIFY(memo);
        memo->Lines->Add("1#: 741\x1b\r");
        TLabel *label = Label(*form, QStringLiteral("Label4"));
        QCOMPARE(Drawn(*form), QColor(49, 54, 59));
        QCOMPARE(Drawn(*label, true), QColor(239, 240, 241));
        QCOMPARE(Vcl::WidgetOf(memo)->palette().color(QPalette::Base), QColor(35, 38, 41));
        QCOMPARE(PictureColour(*memo), QColor(61, 174, 233));

        // What Qt sends a window once its event loop runs.
        const auto changeScheme = [&](const QPalette &Palette) {
            QApplication::setPalette(Palette);
            QEvent changed(QEvent::ApplicationPaletteChange);
            QApplication::sendEvent(Vcl::WidgetOf(form), &changed);
        };
        changeScheme(Scheme(Qt::black, Qt::black, Qt::white, Qt::cyan));
        QCOMPARE(Drawn(*form), QColor(Qt::black));
        QCOMPARE(Drawn(*label, true), QColor(Qt::white));
        QCOMPARE(Vcl::WidgetOf(memo)->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(PictureColour(*memo), QColor(Qt::cyan));

        // qt6ct's "darker": its highlight is 1.6:1 on its list's background.
        changeScheme(Scheme(QColor(0x42, 0x42, 0x45), QColor(0x3d, 0x3d, 0x3d), Qt::white, QColor(0x12, 0x60, 0x8a)));
        QCOMPARE(PictureColour(*memo), QColor(Qt::white));

        QApplication::setPalette(fusion->standardPalette());
        Vcl::ChooseSystemColours();
    }

    void messageBoxUsesTheClassicFont()
    {
        if (!Vcl::ClassicLatinFontInstalled())
            QSKIP(qPrintable(QStringLiteral("the message box in MS Sans Serif: ") + WhyNotClassic()));
        TBoxWatcher boxes;
        QFont boxFont;
        boxes.OnShown = [&](QWidget *Box) { boxFont = Box->font(); };
        ShowMessage("UID: 741\r");
        QCOMPARE(boxes.Count(), 1);
        QCOMPARE(QFontInfo(boxFont).family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(QFontMetrics(boxFont).height(), 13);
    }

    // The message's text is as wide as in the classic fonts, and so is the
    // box: a hexadecimal UID, and Chinese.
    void messageTextHasTheClassicWidth_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("classicWidth");
        QTest::newRow("UID") << QStringLiteral("UID: 0A1B2C3D4E5F") << 103;
        QTest::newRow("Chinese") << QStringLiteral("UID: 中文") << 49;
    }

    void messageTextHasTheClassicWidth()
    {
        QFETCH(QString, message);
        QFETCH(int, classicWidth);
        TBoxWatcher boxes;
        int width = -1;
        boxes.OnShown = [&](QWidget *Box) {
            for (QWidget *child : Box->findChildren<QWidget *>())
                if (child->inherits("QWidget") && !child->inherits("QAbstractButton") && !child->inherits("QLabel"))
                    width = child->width();
        };
        ShowMessage(Vcl::FromUnicode(message));
        QCOMPARE(boxes.Count(), 1);
        const int tolerance = WhyNotClassic().isEmpty() ? 0 : 2;
        QVERIFY2(qAbs(width - classicWidth) <= tolerance,
                 qPrintable(QStringLiteral("%1 px wide, %2 in the classic fonts").arg(width).arg(classicWidth)));
    }
};

QTEST_MAIN(TestClassicLook)
#include "tst_classiclook.moc"
