// cardwatch's window in plain Qt (see BareWindow.h).

#include "BareWindow.h"

int main(int argc, char *argv[])
{
    StartBareQt();
    QApplication application(argc, argv);
    QWidget window;
    StyleBareWindow(window, "RFID Keyboard Input Demo2 (www.cardbox.example)");
    // Each row gives left, top, width, height, AutoSize and text. Where AutoSize is true the size
    // is only a start: the row at 112, 72 is set to 408 by 13, then adjustSize fits it to its
    // text.
    static const TBareLabel labels[] = {
        {176, 40, 273, 13, false, "后台键盘响应接收卡号输入演示程序"},
        {48, 120, 521, 13, false,
         "或者手动在键盘任意字符或数字敲击若干位后会以回车键结束，您将会看到刚才输入的全部字符"},
        {136, 192, 334, 13, false, "The UID will input by emulating keyboard and end with Enter key."},
        {136, 96, 377, 13, false, "接上模拟键盘读卡器TZ52K后，刷卡，您将看到数据弹出"},
        {112, 72, 408, 13, true, "本程序用于演示在没有输入框的情况下，从后台接收模拟键盘输入卡号的方式"},
        {136, 216, 315, 13, true, "Also you can try to strike any digits or chars and end with Enter key"},
        {128, 160, 370, 13, true, "Connect the reader and read the card then you will see a message of the data."},
        {152, 256, 280, 13, true, "More RFID/NFC products please go to: www.cardbox.example"},
    };
    AddBareLabels(window, labels);
    window.move(395, 134);
    window.resize(604, 321);
    window.show();
    // The labels take no typing, so the window itself gets the focus and the key events.
    window.setFocus();
    return application.exec();
}
