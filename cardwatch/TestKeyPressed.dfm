object Form1: TForm1
  Left = 395
  Top = 134
  Width = 604
  Height = 321
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  BorderStyle = bsSizeable
  Caption = 'RFID Keyboard Input Demo2 (www.cardbox.example)'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  KeyPreview = False
  OnCreate = FormCreate
  OnKeyPress = FormKeyPress
  PixelsPerInch = 96
  Position = poDesigned
  TextHeight = 13
  WindowState = wsNormal
  object Label1: TLabel
    Left = 176
    Top = 40
    Width = 273
    Height = 13
    AutoSize = False
    Caption = '后台键盘响应接收卡号输入演示程序'
  end
  object Label2: TLabel
    Left = 48
    Top = 120
    Width = 521
    Height = 13
    AutoSize = False
    Caption = 
      '或者手动在键盘任意字符或数字敲击若干位后会以回车键结束，' +
      '您将会看到刚才输入的全部字符'
  end
  object Label4: TLabel
    Left = 136
    Top = 192
    Width = 334
    Height = 13
    AutoSize = False
    Caption = 'The UID will input by emulating keyboard and end with Enter key.'
  end
  object Label3: TLabel
    Left = 136
    Top = 96
    Width = 377
    Height = 13
    AutoSize = False
    Caption = '接上模拟键盘读卡器TZ52K后，刷卡，您将看到数据弹出'
  end
  object Label5: TLabel
    Left = 112
    Top = 72
    Width = 408
    Height = 13
    Caption = '本程序用于演示在没有输入框的情况下，从后台接收模拟键盘输入卡号的方式'
  end
  object Label6: TLabel
    Left = 136
    Top = 216
    Width = 315
    Height = 13
    Caption = 'Also you can try to strike any digits or chars and end with Enter key'
  end
  object Label7: TLabel
    Left = 128
    Top = 160
    Width = 370
    Height = 13
    Caption = 'Connect the reader and read the card then you will see a message of the data.'
  end
  object Label8: TLabel
    Left = 152
    Top = 256
    Width = 280
    Height = 13
    Caption = 'More RFID/NFC products please go to: www.cardbox.example'
  end
end
