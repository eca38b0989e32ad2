/*
 * Keeps components in a tree of owners and checks the index of string lists. A component joins its
 * owner's list when built and leaves it when destroyed, after deleting all it still owns.
 */
#include "vcl/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent *AOwner) : FOwner(AOwner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner)
        std::erase(FOwner->FComponents, this);
}

void TComponent::DestroyComponents()
{
    // The list is read anew each round, since every delete shortens it and a destructor may remove
    // others too.
    while (!FComponents.empty()) {
        TComponent *last = FComponents.back();
        delete last; // its destructor takes it off this list
    }
}

void TComponent::SetName(const AnsiString &Value)
{
    if (Value == FName)
        return;
    // Empty names are exempt, so unnamed components can share an owner.
    if (FOwner && !Value.IsEmpty() && FOwner->FindComponent(Value))
        throw Exception("A component named " + Value + " already exists");
    FName = Value;
}

TComponent *TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= ComponentCount())
        throw Exception("Component index out of bounds (" + IntToStr(Index) + ")");
    return FComponents[std::size_t(Index)];
}

TComponent *TComponent::FindComponent(const AnsiString &AName) const
{
    auto found = std::find_if(FComponents.begin(), FComponents.end(),
                              [&](const TComponent *c) { return SameText(c->FName, AName); });
    return found == FComponents.end() ? nullptr : *found;
}

void TStrings::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception("List index out of bounds (" + IntToStr(Index) + ")");
}
