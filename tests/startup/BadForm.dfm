object BadForm: TBadForm
  Caption = 'bad form'
  object Edit1: TEdit
    Left = 8
    Top = 8
    TabOrder = 0
    OnKeyPress = Edit1KeyPres
  end
end
