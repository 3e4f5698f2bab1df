// TComponent: ownership, names, state and notifications.
#include <algorithm>

#include "vcl/classes.h"
#include "vcl/hooks.h"

namespace vcl {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Marks the whole owned tree as csDestroying before anyone is told; when BeforeDestruction
  // already did so, this call returns at once.
  Destroying();
  // Tell every component that asked for it; each answer may shrink the list.
  while (!FFreeNotifies.empty()) {
    TComponent* c = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& back = c->FFreeNotifies;
    // The link is held on both sides, so the other half goes too; otherwise c would later call a
    // component that no longer exists.
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  // Owned components go while this one is still linked to its own owner, which hears of the
  // removal last.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { Destroying(); }

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) TList::Error("List index out of bounds (%d)", Index);
  return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& l = FOwner->FComponents;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TComponent::SetComponentIndex(int Value) {
  if (!FOwner) return;
  int i = ComponentIndex();
  if (i < 0) return;
  auto& l = FOwner->FComponents;
  int count = static_cast<int>(l.size());
  if (Value < 0) Value = 0;
  // The index is clamped against the full list, before the erase. With A, B, C and A moved to 9,
  // Value becomes 2, the erase leaves B, C and the insert gives B, C, A.
  if (Value >= count) Value = count - 1;
  if (Value == i) return;
  l.erase(l.begin() + i);
  l.insert(l.begin() + Value, this);
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  // An empty name skips the identifier check, so a component can be made nameless.
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(Format("'%s' is not a valid component name", NewName));
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  // SameText lets a component change just the letter case of its own name, which FindComponent
  // would otherwise report as taken.
  if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName))
    throw EComponentError(Format("A component named %s already exists", NewName));
  if (FComponentState.Contains(csDesigning) && FOwner) FOwner->ValidateRename(AComponent, CurName, NewName);
}

void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* instance = FComponents.back();
    // RemoveComponent sends opRemove to this component and to those it owns before unlinking;
    // Remove cuts the link without telling anyone.
    if (instance->FComponentState.Contains(csFreeNotification) ||
        (FComponentState.Contains(csDesigning) && FComponentState.Contains(csInline)))
      RemoveComponent(instance);
    else
      Remove(instance);
    // FOwner is already null here, so the destructor does not call RemoveComponent again.
    delete instance;
  }
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

// Registers both sides. A.FreeNotification(B) stores B and calls B.FreeNotification(A), which
// stores A and calls back; the third call finds B already stored and ends the recursion, so both
// carry csFreeNotification.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (FOwner && AComponent->FOwner == FOwner) return;  // siblings are told through their owner
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    AComponent->FreeNotification(this);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  AComponent->FOwner = nullptr;
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent), FComponents.end());
}

void TComponent::InsertComponent(TComponent* AComponent) { hooks::InsertComponent(this, AComponent); }

namespace hooks {

__attribute__((noinline, used)) void InsertComponent(TComponent* self, TComponent* AComponent) {
  // The validations and the name test can throw, so they run before Insert; a refused component
  // leaves the owner's list untouched.
  AComponent->ValidateContainer(self);
  self->ValidateRename(AComponent, "", AComponent->FName);
  // Two components of one owner never share a name.
  if (!AComponent->FName.empty() && self->FindComponent(AComponent->FName))
    throw EComponentError(Format("A component named %s already exists", AComponent->FName));
  self->Insert(AComponent);
  if (self->FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  self->Notification(AComponent, opInsert);
}

}  // namespace hooks

void TComponent::RemoveComponent(TComponent* AComponent) {
  ValidateRename(AComponent, AComponent->FName, "");
  // Sent while AComponent is still in the list, so it and its siblings hear of the removal; Remove
  // cuts the link last.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Owned components hear of it too; the list may change while they answer.
  int i = ComponentCount() - 1;
  // Walks backwards and clamps after each answer: if index 4 of 5 frees three components, i
  // becomes 3, the count is 2, and the walk goes on at 1.
  while (i >= 0) {
    FComponents[static_cast<size_t>(i)]->Notification(AComponent, Operation);
    --i;
    if (i >= ComponentCount()) i = ComponentCount() - 1;
  }
}

// Sets and clears csLoading and csReading together, while Loaded clears csLoading alone.
void TComponent::SetLoading(bool loading) {
  SetComponentState(csLoading, loading);
  SetComponentState(csReading, loading);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentState(csDesigning, Value);
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::SetComponentState(TComponentStateItem item, bool on) {
  if (on)
    FComponentState.Include(item);
  else
    FComponentState.Exclude(item);
}

}  // namespace vcl
