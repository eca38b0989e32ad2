object Form1: TForm1
  Left = 517
  Top = 184
  Width = 599
  Height = 387
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  BorderStyle = bsSizeable
  Caption = 'RFID Keyboard Input Demo1 (www.cardbox.example)'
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
    Left = 256
    Top = 16
    Width = 233
    Height = 13
    AutoSize = False
    Caption = '键盘响应接收卡号输入演示程序'
  end
  object Label2: TLabel
    Left = 160
    Top = 72
    Width = 425
    Height = 13
    AutoSize = False
    Caption = '刷卡或手动在键盘任意字符或数字敲击10位或若干位后以回车键结束'
  end
  object Label3: TLabel
    Left = 184
    Top = 104
    Width = 308
    Height = 13
    AutoSize = False
    Caption = '如果读卡器输出卡号后会自动加回车键结束'
  end
  object Label4: TLabel
    Left = 8
    Top = 16
    Width = 241
    Height = 13
    AutoSize = False
    Caption = 'Read the card and the UID will show here'
  end
  object Label5: TLabel
    Left = 8
    Top = 40
    Width = 334
    Height = 13
    Caption = 
      'The UID will input by emulating keyboard input and end with Ente' +
      'r key.'
  end
  object Label6: TLabel
    Left = 184
    Top = 120
    Width = 305
    Height = 13
    AutoSize = False
    Caption = '没有回车键的情况请自己在结尾按回车键'
  end
  object Label7: TLabel
    Left = 24
    Top = 192
    Width = 201
    Height = 13
    AutoSize = False
    Caption = '卡盒开源项目组开发'
  end
  object Label8: TLabel
    Left = 264
    Top = 168
    Width = 257
    Height = 25
    AutoSize = False
    Caption = 'Copyright (C) 2026 The Cardbox Project'
  end
  object Label9: TLabel
    Left = 264
    Top = 192
    Width = 107
    Height = 13
    Caption = 'The Cardbox Project'
  end
  object Label10: TLabel
    Left = 264
    Top = 216
    Width = 219
    Height = 13
    Caption = 'More RFID/NFC products: www.cardbox.example'
  end
  object Edit_Input_ID: TEdit
    Left = 48
    Top = 64
    Width = 97
    Height = 21
    AccessibleName = 'ID input box'
    ImeName = '中文 (简体) - 搜狗拼音输入法'
    TabOrder = 0
    Text = 'ID input box'
    OnKeyPress = Edit_Input_IDKeyPress
  end
  object Memo1: TMemo
    Left = 0
    Top = 240
    Width = 513
    Height = 113
    AccessibleName = 'Input list'
    ImeName = '中文 (简体) - 搜狗拼音输入法'
    Lines.Strings = (
      'Input List 输入列表')
    ScrollBars = ssVertical
    TabOrder = 1
  end
end
