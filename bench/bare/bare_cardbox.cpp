// cardbox's window in plain Qt (see BareWindow.h).

#include "BareWindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>

int main(int argc, char *argv[])
{
    // Qt reads the scaling variable while the application object is built, so it has to be set
    // before that.
    StartBareQt();
    QApplication application(argc, argv);
    // The window owns its children and, declared after the application, is destroyed before it.
    QWidget window;
    // The style comes before the labels: adjustSize measures an AutoSize label in the font it
    // inherits from the window.
    StyleBareWindow(window, "RFID Keyboard Input Demo1 (www.cardbox.example)");
    static const TBareLabel labels[] = {
        {256, 16, 233, 13, false, "键盘响应接收卡号输入演示程序"},
        {160, 72, 425, 13, false, "刷卡或手动在键盘任意字符或数字敲击10位或若干位后以回车键结束"},
        {184, 104, 308, 13, false, "如果读卡器输出卡号后会自动加回车键结束"},
        {8, 16, 241, 13, false, "Read the card and the UID will show here"},
        {8, 40, 334, 13, true, "The UID will input by emulating keyboard input and end with Enter key."},
        {184, 120, 305, 13, false, "没有回车键的情况请自己在结尾按回车键"},
        {24, 192, 201, 13, false, "卡盒开源项目组开发"},
        {264, 168, 257, 25, false, "Copyright (C) 2026 The Cardbox Project"},
        {264, 192, 107, 13, true, "The Cardbox Project"},
        {264, 216, 219, 13, true, "More RFID/NFC products: www.cardbox.example"},
    };
    AddBareLabels(window, labels);
    auto *edit = new QLineEdit(QStringLiteral("ID input box"), &window);
    edit->setGeometry(48, 64, 97, 21);
    auto *memo = new QPlainTextEdit(&window);
    memo->setGeometry(0, 240, 513, 113);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(QStringLiteral("Input List 输入列表\n"));
    window.move(517, 184);
    window.resize(599, 387);
    window.show();
    // With the focus here and the whole text selected, the first character typed replaces "ID
    // input box".
    edit->setFocus();
    edit->selectAll();
    return application.exec();
}
