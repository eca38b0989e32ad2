object KeyLogForm: TKeyLogForm
  Left = 100
  Top = 80
  Width = 400
  Height = 300
  Caption = 'keylog'
  Position = poDesigned
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 200
    Height = 21
    TabOrder = 0
    Text = 'start'
    OnKeyPress = Edit1KeyPress
  end
  object Memo1: TMemo
    Left = 8
    Top = 40
    Width = 300
    Height = 100
    TabOrder = 1
  end
end
