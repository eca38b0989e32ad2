/*
 * Fills a form from a description compiled into the program: it finds the text registered under
 * the form's class name, has it parsed into a tree, sets the form's properties, creates its
 * components and calls Loaded. Registrations go into one shared map and must have run before the
 * form is read. The tables decide what a description may say: a property name leads to a setter
 * that checks and converts the parsed value. Setters throw messages without a place, and
 * TFormBuilder turns them into EFormError with class, source and line.
 */
#include "vcl/FormReader.h"

#include "vcl/FormParser.h"
#include "vcl/StdCtrls.h"

#include <map>
#include <utility>

namespace {

// FileName and Text belong to the first registration under a class name. OtherFileName is filled
// only by a repeated one and serves the error message in ReadForm.
struct TRegisteredDescription
{
    std::string FileName;
    std::string Text;
    int Registrations = 0;
    std::string OtherFileName;
};

// The map is built on first use, so a registration that runs during static initialisation finds it
// ready, whatever order the source files are initialised in.
std::map<std::string, TRegisteredDescription> &Descriptions()
{
    static std::map<std::string, TRegisteredDescription> descriptions;
    return descriptions;
}

} // namespace

TFormDescriptionRegistration::TFormDescriptionRegistration(const char *FormClassName, const char *FileName,
                                                           const unsigned char *Data, std::size_t Size)
{
    // operator[] creates the entry on the first registration, with Registrations at 0.
    TRegisteredDescription &entry = Descriptions()[FormClassName];
    // A second description for the same class is not an error yet; it is counted, and ReadForm
    // refuses the class when such a form is read. The first text stays, and a third registration
    // would replace OtherFileName.
    if (++entry.Registrations > 1) {
        entry.OtherFileName = FileName;
        return;
    }
    entry.FileName = FileName;
    // Copies exactly Size bytes, so the data needs no terminating zero.
    entry.Text.assign(reinterpret_cast<const char *>(Data), Size);
}

namespace Vcl {
namespace {

using TSetter = std::function<void(TComponent &, const TFormValue &, TPublisher &)>;

// Name is compared without regard to case and holds the full dotted name, such as "Font.Name", as
// the parser joins it.
struct TPropertyEntry
{
    const char *Name;
    TSetter Set;
};
using TPropertyTable = std::vector<TPropertyEntry>;

template <class T> struct TNamed
{
    const char *Name;
    T Value;
};

// The message is only the end of a sentence; At puts the component, property and line in front of
// it.
[[noreturn]] void Raise(const std::string &Message)
{
    throw Exception(AnsiString(Message));
}

[[noreturn]] void WrongKind(const TFormValue &Value, const char *Expected)
{
    Raise(std::string("expects ") + Expected + ", not " + TFormValue::KindName(Value.Kind));
}

// A setter gets a plain TComponent and must reach the class it was written for. If a table were
// listed for a class that does not fit, the reference cast would throw std::bad_cast, which At
// reports as an error of that property.
template <class C> C &As(TComponent &Component)
{
    return dynamic_cast<C &>(Component);
}

int AsInt(const TFormValue &Value)
{
    if (Value.Kind != TFormValue::Integer)
        WrongKind(Value, "a number");
    return int(Value.Number); // the parser keeps numbers within 32 bits
}

// True and False are ordinary identifiers to the parser, so they get their meaning here. Numbers
// are not accepted in their place.
bool AsBool(const TFormValue &Value)
{
    if (Value.Kind == TFormValue::Identifier && SameText(Value.Text.c_str(), "True"))
        return true;
    if (Value.Kind == TFormValue::Identifier && SameText(Value.Text.c_str(), "False"))
        return false;
    throw Exception("expects True or False");
}

const std::string &AsString(const TFormValue &Value)
{
    if (Value.Kind != TFormValue::String)
        WrongKind(Value, "a string");
    return Value.Text;
}

// Looks the identifier up in Names and returns its value. On failure it lists the accepted names,
// so the message follows the table by itself: ScrollBars = 3 gives "expects one of ssNone,
// ssHorizontal, ssVertical, ssBoth, not a number".
template <class E> E AsEnum(const TFormValue &Value, const std::vector<TNamed<E>> &Names)
{
    if (Value.Kind == TFormValue::Identifier)
        for (const TNamed<E> &name : Names)
            if (SameText(name.Name, Value.Text.c_str()))
                return name.Value;
    std::string known;
    for (const TNamed<E> &name : Names)
        known += std::string(known.empty() ? "" : ", ") + name.Name;
    // The temporary string behind c_str() lives until WrongKind has built its message and thrown.
    if (Value.Kind != TFormValue::Identifier)
        WrongKind(Value, ("one of " + known).c_str());
    Raise("unknown value '" + Value.Text + "'; expected one of " + known);
}

template <class E> TSet<E> AsSet(const TFormValue &Value, const std::vector<TNamed<E>> &Names)
{
    if (Value.Kind != TFormValue::Set)
        WrongKind(Value, "a set [...]");
    TSet<E> set;
    for (const std::string &element : Value.Elements) {
        // Each element is wrapped as an identifier value so that AsEnum can do the lookup and word
        // the error. [fsBold, fsItalic] takes two passes; [] takes none and gives the empty set.
        TFormValue item;
        item.Kind = TFormValue::Identifier;
        item.Text = element;
        set << AsEnum(item, Names);
    }
    return set;
}

const std::vector<TNamed<TColor>> ColorNames = {
    {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText},
    {"clBtnText", clBtnText}, {"clBlack", clBlack},   {"clMaroon", clMaroon},
    {"clGreen", clGreen},     {"clNavy", clNavy},     {"clGray", clGray},
    {"clSilver", clSilver},   {"clRed", clRed},       {"clBlue", clBlue},
    {"clWhite", clWhite}};

// A number is taken as the colour itself, so $FF00000F arrives as -16777201. A name must be in
// ColorNames; a colour missing there can still be given as a number.
TColor AsColor(const TFormValue &Value)
{
    return Value.Kind == TFormValue::Integer ? TColor(Value.Number) : AsEnum(Value, ColorNames);
}

// The values are plain int here, because Font.Charset takes either a name from this table or any
// number.
const std::vector<TNamed<int>> CharsetNames = {
    {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"GB2312_CHARSET", GB2312_CHARSET}};

const std::vector<TNamed<TFontStyle>> FontStyleNames = {
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};

const std::vector<TNamed<TAnchorKind>> AnchorNames = {
    {"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}};

const std::vector<TNamed<TScrollStyle>> ScrollStyleNames = {
    {"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}};

const std::vector<TNamed<TFormBorderStyle>> BorderStyleNames = {
    {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
    {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};

const std::vector<TNamed<TBorderIcon>> BorderIconNames = {
    {"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}};

const std::vector<TNamed<TWindowState>> WindowStateNames = {
    {"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}};

const std::vector<TNamed<TPosition>> PositionNames = {{"poDesigned", poDesigned},
                                                      {"poDefault", poDefault},
                                                      {"poDefaultPosOnly", poDefaultPosOnly},
                                                      {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                      {"poScreenCenter", poScreenCenter},
                                                      {"poDesktopCenter", poDesktopCenter},
                                                      {"poMainFormCenter", poMainFormCenter},
                                                      {"poOwnerFormCenter", poOwnerFormCenter}};

// C is deduced from the member pointer and is the class that declares the setter, which may be a
// base of the class named in the table. T lets one template serve setters whose parameter is not
// exactly int.
template <class C, class T> TSetter Int(void (C::*Apply)(T))
{
    return [Apply](TComponent &c, const TFormValue &v, TPublisher &) { (As<C>(c).*Apply)(AsInt(v)); };
}

template <class C> TSetter Bool(void (C::*Apply)(bool))
{
    return [Apply](TComponent &c, const TFormValue &v, TPublisher &) { (As<C>(c).*Apply)(AsBool(v)); };
}

// Text that a control shows as the description gives it, in UTF-8, whatever
// the ANSI code page can hold.
template <class C> TSetter UnicodeText(void (C::*Apply)(const std::string &))
{
    return [Apply](TComponent &c, const TFormValue &v, TPublisher &) { (As<C>(c).*Apply)(AsString(v)); };
}

// For setters that take an AnsiString: the parser delivers UTF-8, which is converted before the
// call.
template <class C> TSetter Ansi(void (C::*Apply)(const AnsiString &))
{
    return [Apply](TComponent &c, const TFormValue &v, TPublisher &) { (As<C>(c).*Apply)(Utf8ToAnsi(AsString(v))); };
}

// Names is captured by reference, so it must be a table that lasts as long as the setter. A
// temporary list would be left dangling.
template <class C, class E> TSetter Enum(void (C::*Apply)(E), const std::vector<TNamed<E>> &Names)
{
    return [Apply, &Names](TComponent &c, const TFormValue &v, TPublisher &) { (As<C>(c).*Apply)(AsEnum(v, Names)); };
}

template <class C, class E> TSetter Set(void (C::*Apply)(TSet<E>), const std::vector<TNamed<E>> &Names)
{
    return [Apply, &Names](TComponent &c, const TFormValue &v, TPublisher &) { (As<C>(c).*Apply)(AsSet(v, Names)); };
}

// A setting of the control's font.
template <class F> TSetter FontSetting(F Apply)
{
    return [Apply](TComponent &c, const TFormValue &v, TPublisher &) { Apply(*As<TControl>(c).Font, v); };
}

// Turns the name written in the description into the publisher's entry for it. An entry has a slot
// for each handler signature, so the caller must still check that the one it needs is set.
const TPublisher::THandlerEntry &FindHandler(const TFormValue &Value, TPublisher &Publisher)
{
    if (Value.Kind != TFormValue::Identifier)
        WrongKind(Value, "the name of a published handler");
    const TPublisher::THandlerEntry *handler = Publisher.FindHandler(Value.Text.c_str());
    if (!handler)
        Raise("no published handler named '" + Value.Text + "'");
    return *handler;
}

TSetter KeyPressHandler()
{
    return [](TComponent &c, const TFormValue &v, TPublisher &p) {
        const TPublisher::THandlerEntry &handler = FindHandler(v, p);
        // The name alone does not prove the signature: naming a notify handler for OnKeyPress is
        // found by FindHandler and stopped here.
        if (!handler.KeyPress)
            Raise("handler '" + v.Text + "' does not take (TObject *Sender, char &Key)");
        As<TWinControl>(c).OnKeyPress = handler.KeyPress;
    };
}

// Event is a pointer to a data member, so the same code can fill another TNotifyEvent of TForm by
// adding a table row.
TSetter NotifyHandler(TNotifyEvent TForm::*Event)
{
    return [Event](TComponent &c, const TFormValue &v, TPublisher &p) {
        const TPublisher::THandlerEntry &handler = FindHandler(v, p);
        if (!handler.Notify)
            Raise("handler '" + v.Text + "' does not take (TObject *Sender)");
        As<TForm>(c).*Event = handler.Notify;
    };
}

// A setting that the library keeps as its class's default and nothing else.
TSetter OnlyBool(bool Supported, const char *Why)
{
    return [Supported, Why](TComponent &, const TFormValue &v, TPublisher &) {
        if (AsBool(v) != Supported)
            throw Exception(Why);
    };
}

// These entries are shared by the form and the component classes alike. A property that only some
// of them have belongs in a more special table.
const TPropertyTable ControlProperties = {
    {"Left", Int(&TControl::SetLeft)},
    {"Top", Int(&TControl::SetTop)},
    {"Width", Int(&TControl::SetWidth)},
    {"Height", Int(&TControl::SetHeight)},
    {"Visible", Bool(&TControl::SetVisible)},
    {"Enabled", Bool(&TControl::SetEnabled)},
    {"Color", [](TComponent &c, const TFormValue &v, TPublisher &) { As<TControl>(c).SetColor(AsColor(v)); }},
    {"Anchors", Set(&TControl::SetAnchors, AnchorNames)},
    {"ParentFont", Bool(&TControl::SetParentFont)},
    {"AccessibleName", UnicodeText(&TControl::SetAccessibleNameUtf8)},
    {"Font.Name", FontSetting([](TFont &f, const TFormValue &v) { f.SetName(Utf8ToAnsi(AsString(v))); })},
    {"Font.Height", FontSetting([](TFont &f, const TFormValue &v) { f.SetHeight(AsInt(v)); })},
    {"Font.Size", FontSetting([](TFont &f, const TFormValue &v) { f.SetSize(AsInt(v)); })},
    {"Font.Color", FontSetting([](TFont &f, const TFormValue &v) { f.SetColor(AsColor(v)); })},
    {"Font.Style", FontSetting([](TFont &f, const TFormValue &v) { f.SetStyle(AsSet(v, FontStyleNames)); })},
    {"Font.Charset", FontSetting([](TFont &f, const TFormValue &v) {
         f.SetCharset(v.Kind == TFormValue::Integer ? AsInt(v) : AsEnum(v, CharsetNames));
     })},
};

const TPropertyTable WinControlProperties = {
    {"TabOrder", Int(&TWinControl::SetTabOrder)},
    {"TabStop", Bool(&TWinControl::SetTabStop)},
    {"OnKeyPress", KeyPressHandler()},
};

const TPropertyTable LabelProperties = {
    {"Caption", UnicodeText(&TLabel::SetCaptionUtf8)},
    {"AutoSize", Bool(&TLabel::SetAutoSize)},
    {"Transparent", OnlyBool(true, "labels are always transparent")},
    {"WordWrap", OnlyBool(false, "labels do not wrap words")},
};

const TPropertyTable EditProperties = {
    {"Text", UnicodeText(&TEdit::SetTextUtf8)},  {"AutoSelect", Bool(&TEdit::SetAutoSelect)},
    {"MaxLength", Int(&TEdit::SetMaxLength)},    {"ReadOnly", Bool(&TEdit::SetReadOnly)},
    {"ImeName", Ansi(&TWinControl::SetImeName)},
};

const TPropertyTable MemoProperties = {
    {"Lines.Strings",
     [](TComponent &c, const TFormValue &v, TPublisher &) {
         if (v.Kind != TFormValue::List)
             WrongKind(v, "a list ( ... ) of strings");
         // The lines are gathered first and handed over in one call, so an item that is not a
         // string raises an error before the memo is touched. An empty list () sets no lines.
         std::vector<std::string> lines;
         for (const TFormValue &item : v.Items)
             lines.push_back(AsString(item));
         As<TMemo>(c).SetLinesUtf8(lines);
     }},
    {"ScrollBars", Enum(&TMemo::SetScrollBars, ScrollStyleNames)},
    {"WordWrap", Bool(&TMemo::SetWordWrap)},
    {"WantReturns", Bool(&TMemo::SetWantReturns)},
    {"ReadOnly", Bool(&TMemo::SetReadOnly)},
    {"ImeName", Ansi(&TWinControl::SetImeName)},
};

const TPropertyTable FormProperties = {
    {"Caption", UnicodeText(&TForm::SetCaptionUtf8)},
    {"BorderStyle", Enum(&TForm::SetBorderStyle, BorderStyleNames)},
    {"BorderIcons", Set(&TForm::SetBorderIcons, BorderIconNames)},
    {"WindowState", Enum(&TForm::SetWindowState, WindowStateNames)},
    {"Position", Enum(&TForm::SetPosition, PositionNames)},
    {"PixelsPerInch", Int(&TForm::SetPixelsPerInch)},
    {"TextHeight", Int(&TForm::SetTextHeight)},
    {"KeyPreview", Bool(&TForm::SetKeyPreview)},
    {"OnCreate", NotifyHandler(&TForm::OnCreate)},
};

// Create makes the control, and Tables lists where its properties are looked up, in that order.
// The tables are pointed to, not copied.
struct TComponentClass
{
    const char *Name;
    TControl *(*Create)(TComponent *Owner);
    std::vector<const TPropertyTable *> Tables;
};

// The new control gets Owner as its owner and, as usual in the VCL, is freed along with it.
template <class T> TControl *Create(TComponent *Owner)
{
    return new T(Owner);
}

// A new component class needs a row here, with the special tables before the general ones. TLabel
// has no WinControlProperties, so TabOrder on a label is an unknown property.
const std::vector<TComponentClass> ComponentClasses = {
    {"TLabel", Create<TLabel>, {&LabelProperties, &ControlProperties}},
    {"TEdit", Create<TEdit>, {&EditProperties, &WinControlProperties, &ControlProperties}},
    {"TMemo", Create<TMemo>, {&MemoProperties, &WinControlProperties, &ControlProperties}},
};

const std::vector<const TPropertyTable *> FormTables = {&FormProperties, &WinControlProperties, &ControlProperties};

// The result points into ComponentClasses; nullptr means the class cannot be used in a
// description.
const TComponentClass *FindClass(const std::string &Name)
{
    for (const TComponentClass &componentClass : ComponentClasses)
        if (SameText(componentClass.Name, Name.c_str()))
            return &componentClass;
    return nullptr;
}

// Lives for one Build call and keeps references to the form and the publisher, which must outlast
// it.
class TFormBuilder
{
public:
    TFormBuilder(TForm &Form, TPublisher &Publisher, std::string SourceName)
        : FForm(Form), FPublisher(Publisher), FSourceName(std::move(SourceName))
    {}

    // The whole text is parsed before the form is touched, so a syntax error leaves the form as it
    // was. A later failure, say an unknown property, leaves the form partly filled, since nothing
    // is rolled back.
    void Build(const std::string &Text)
    {
        TFormObject root;
        try {
            root = ParseFormDescription(Text);
        } catch (const TFormSyntaxError &error) {
            Fail(error.Line, error.what());
        }
        // The registry is keyed by class name, but the text carries its own. This check catches a
        // description that was given to the wrong form.
        if (!SameText(root.ClassName.c_str(), FForm.ClassName()))
            Fail(root.Line, "the description is of " + root.ClassName + ", not of " + FForm.ClassName());
        At(root.Line, [&] { FForm.SetName(root.Name.c_str()); });
        ApplyProperties(FForm, FormTables, root);
        for (const TFormObject &child : root.Children)
            CreateComponent(FForm, child);
        // Must follow the creation of all components, as they are what fills the fields.
        CheckFieldsFilled(root);
        At(
            root.Line, [&] { CallLoaded(); }, root.Name + ": ");
    }

private:
    // Creates one control and then, by recursion, those inside it. The depth is bounded by the
    // parser's nesting limit.
    void CreateComponent(TWinControl &Parent, const TFormObject &Object)
    {
        const TComponentClass *componentClass = FindClass(Object.ClassName);
        if (!componentClass)
            Fail(Object.Line, "unknown class " + Object.ClassName + " of " + Object.Name);
        // The form owns nested controls too, not the control around them; Parent only says where
        // they are shown. CallLoaded relies on this when it walks the form's component list.
        TControl *control = componentClass->Create(&FForm);
        At(Object.Line, [&] {
            control->SetName(Object.Name.c_str());
            control->SetParent(&Parent);
        });
        FillField(Object, *control);
        ApplyProperties(*control, componentClass->Tables, Object);
        // A control without children need not be a TWinControl. If one that is not has children,
        // the error points at the line of the first child.
        if (Object.Children.empty())
            return;
        auto *container = dynamic_cast<TWinControl *>(control);
        if (!container)
            Fail(Object.Children.front().Line, Object.Name + " (" + Object.ClassName + ") cannot hold components");
        for (const TFormObject &child : Object.Children)
            CreateComponent(*container, child);
    }

    // A component without a published field of its name is fine and is simply skipped. The
    // opposite, a field without a component, is what CheckFieldsFilled reports.
    void FillField(const TFormObject &Object, TComponent &Component)
    {
        TPublisher::TFieldEntry *field = FPublisher.FindField(Object.Name.c_str());
        if (!field)
            return;
        // Assign returns false when the component does not suit the field, for instance when the
        // class declares another type under that name.
        if (!field->Assign(&Component))
            Fail(Object.Line,
                 "the field " + field->Name + " of " + FForm.ClassName() + " cannot hold a " + Object.ClassName);
        field->Filled = true;
    }

    // Properties are set in the order of the text, so if one is written twice the later value is
    // applied last. The prefix makes a message read "Memo1.ReadOnly: expects True or False".
    void ApplyProperties(TComponent &Component, const std::vector<const TPropertyTable *> &Tables,
                         const TFormObject &Object)
    {
        for (const TFormProperty &property : Object.Properties) {
            const TPropertyEntry *entry = FindProperty(Tables, property.Name);
            if (!entry)
                Fail(property.Line,
                     "unknown property " + property.Name + " of " + Object.Name + " (" + Object.ClassName + ")");
            At(
                property.Line, [&] { entry->Set(Component, property.Value, FPublisher); },
                Object.Name + "." + property.Name + ": ");
        }
    }

    // The first match wins, so an entry in an earlier table would hide one of the same name in a
    // later table.
    static const TPropertyEntry *FindProperty(const std::vector<const TPropertyTable *> &Tables,
                                              const std::string &Name)
    {
        for (const TPropertyTable *table : Tables)
            for (const TPropertyEntry &entry : *table)
                if (SameText(entry.Name, Name.c_str()))
                    return &entry;
        return nullptr;
    }

    // Every component, then the form, learns that reading is done (the form
    // then scales itself to the screen).
    void CallLoaded()
    {
        // The count is read again on each pass, so a component added by a Loaded call is still
        // reached if it joins the end of the list.
        for (int i = 0; i < FForm.ComponentCount(); ++i)
            FForm.Components(i)->Loaded();
        FForm.Loaded();
    }

    void CheckFieldsFilled(const TFormObject &Root)
    {
        for (const TPublisher::TFieldEntry &field : FPublisher.Fields())
            if (!field.Filled)
                Fail(Root.Line, "the published field " + field.Name + " of " + FForm.ClassName() +
                                    " has no component of that name");
    }

    // Runs Step; a failure it raises is reported at Line, after Prefix.
    template <class F> void At(int Line, F Step, const std::string &Prefix = {})
    {
        try {
            // An EFormError thrown inside already carries its place and passes unchanged; this
            // handler has to stand before the general one, or the form and line would be put in
            // front twice.
            Step();
        } catch (const EFormError &) {
            throw;
        } catch (const std::exception &error) {
            Fail(Line, Prefix + error.what());
        }
    }

    [[noreturn]] void Fail(int Line, const std::string &Message) const
    {
        throw EFormError(AnsiString("form " + std::string(FForm.ClassName()) + " (" + FSourceName + "), line " +
                                    std::to_string(Line) + ": " + Message));
    }

    TForm &FForm;
    TPublisher &FPublisher;
    std::string FSourceName;
};

} // namespace

// Reads the description registered for the form's class. The lookup is an exact match of the class
// name, unlike the comparison in Build, which ignores case.
void ReadForm(TForm &Form, TPublisher &Publisher)
{
    const auto found = Descriptions().find(Form.ClassName());
    if (found == Descriptions().end())
        throw EFormError(AnsiString("form " + std::string(Form.ClassName()) +
                                    ": no form description is compiled in under that name (see vcl_add_form)"));
    const TRegisteredDescription &description = found->second;
    // With two descriptions there is no telling which is meant, so neither is used and both file
    // names are given.
    if (description.Registrations > 1)
        throw EFormError(AnsiString("form " + std::string(Form.ClassName()) +
                                    ": two form descriptions are compiled in, " + description.FileName + " and " +
                                    description.OtherFileName));
    ReadForm(Form, Publisher, description.Text, description.FileName);
}

// Takes the text directly and bypasses the registry. SourceName appears only in error messages and
// is not opened as a file.
void ReadForm(TForm &Form, TPublisher &Publisher, const std::string &Text, const std::string &SourceName)
{
    TFormBuilder(Form, Publisher, SourceName).Build(Text);
}

} // namespace Vcl
