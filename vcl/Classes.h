#pragma once

// The root classes: objects, owned components, string lists, event types.

#include "vcl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

class TObject
{
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    virtual ~TObject() = default;

    virtual const char *ClassName() const { return "TObject"; }
};

// A point in pixels.
struct TPoint
{
    int X = 0;
    int Y = 0;
    friend bool operator==(TPoint, TPoint) = default;
};

// A size in pixels.
struct TSize
{
    int Width = 0;
    int Height = 0;
    friend bool operator==(TSize, TSize) = default;
};

// A rectangle in pixels, by its top-left corner and its size.
struct TBounds
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    bool Contains(const TBounds &Inner) const
    {
        return Inner.Left >= Left && Inner.Top >= Top && Inner.Left + Inner.Width <= Left + Width &&
               Inner.Top + Inner.Height <= Top + Height;
    }
    friend bool operator==(const TBounds &, const TBounds &) = default;
};

// The widths of a window's frame on each side, in pixels.
struct TMargins
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool IsNull() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    friend bool operator==(const TMargins &, const TMargins &) = default;
};

// A set of enumeration values, as `[akLeft, akTop]` in a form description.
template <class TEnum> class TSet
{
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<TEnum> Items)
    {
        for (TEnum item : Items)
            *this << item;
    }

    constexpr bool Contains(TEnum Item) const { return (FBits & Bit(Item)) != 0; }
    constexpr TSet &operator<<(TEnum Item)
    {
        FBits |= Bit(Item);
        return *this;
    }
    constexpr TSet &operator>>(TEnum Item)
    {
        FBits &= ~Bit(Item);
        return *this;
    }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr std::uint32_t Bit(TEnum Item) { return std::uint32_t(1) << unsigned(Item); }
    std::uint32_t FBits = 0;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

template <class TGetter> struct TPropertyTraits;
template <class TOwner, class TResult> struct TPropertyTraits<TResult (TOwner::*)() const>
{
    using Owner = TOwner;
    using Value = std::remove_cvref_t<TResult>;
};

// A property as the classic library has them: reading it calls Get,
// assigning to it calls Set (`Edit1->Text = "abc";`).
template <auto Get, auto Set> class TProperty
{
    using Owner = typename TPropertyTraits<decltype(Get)>::Owner;
    using Value = typename TPropertyTraits<decltype(Get)>::Value;

public:
    explicit TProperty(Owner *Self) : FSelf(Self) {}
    TProperty(const TProperty &) = delete;

    operator Value() const { return (FSelf->*Get)(); }
    Value operator()() const { return (FSelf->*Get)(); }
    TProperty &operator=(const Value &NewValue)
    {
        (FSelf->*Set)(NewValue);
        return *this;
    }
    TProperty &operator=(const TProperty &Other) { return *this = Other(); }

private:
    Owner *FSelf;
};

// A component belongs to its Owner, which deletes it, and has a Name that is
// unique among the components of that owner.
class TComponent : public TObject
{
public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;
    const char *ClassName() const override { return "TComponent"; }

    TComponent *Owner() const { return FOwner; }
    AnsiString GetName() const { return FName; }
    void SetName(const AnsiString &Value);
    TProperty<&TComponent::GetName, &TComponent::SetName> Name{this};

    int ComponentCount() const { return int(FComponents.size()); }
    TComponent *Components(int Index) const;
    TComponent *FindComponent(const AnsiString &AName) const;

    // Called once the component's properties have been read from a form
    // description.
    virtual void Loaded() {}

protected:
    // Deletes the owned components, newest first. Classes whose owned
    // components still need them while they go call this in their destructor.
    void DestroyComponents();
    // Lets go of the owned components without deleting them: for a process
    // that ends where they can no longer be taken down safely.
    void AbandonComponents() { FComponents.clear(); }

private:
    TComponent *FOwner;
    AnsiString FName;
    std::vector<TComponent *> FComponents;
};

// An ordered list of strings.
class TStrings : public TObject
{
public:
    const char *ClassName() const override { return "TStrings"; }

    virtual int Count() const = 0;
    virtual AnsiString Get(int Index) const = 0;
    virtual void Add(const AnsiString &S) = 0;
    virtual void Clear() = 0;

    AnsiString operator[](int Index) const { return Get(Index); }

protected:
    // Raises the classic "List index out of bounds" failure unless Index is
    // within 0..Count()-1.
    void CheckIndex(int Index) const;
};
