/*
 * Checks ownership, notifications, naming and states of components, then the pointer, object and
 * method lists. Most component tests build small trees of probes that write their destruction and
 * the notices they receive into one log, and compare it with an exact sequence. The order of the
 * entries is therefore part of what is tested. Building a tree can log too, so the tests that
 * compare a whole log clear it just before the step they examine.
 */
#include <gtest/gtest.h>

#include "vcl/classes.h"

using namespace vcl;

namespace {

// A component that writes what happens to it into a shared log.
class Probe : public TComponent {
 public:
  // The log is kept by reference and written to from the destructor, so a test must declare it
  // before its probes.
  Probe(TComponent* owner, std::string tag, std::vector<std::string>& log)
      : TComponent(owner), tag_(std::move(tag)), log_(log) {
    // Runs after the base constructor has taken the owner, so a notice sent from there would still
    // see an empty name.
    SetName(tag_);
  }
  ~Probe() override {
    // Runs before the base destructor frees the owned components, so an owner logs ahead of them.
    // After a plain delete the destroying state is not set yet at this point; Free sets it
    // beforehand.
    log_.push_back(tag_ + " destroyed" + (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
  }
  void Loaded() override {
    TComponent::Loaded();
    log_.push_back(tag_ + " loaded");
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // On removal the component may already be down to its base part, so only its Name is read
    // here, never the probe's own fields. Logging after the base call puts the entries of owned
    // components before their owner's.
    log_.push_back(tag_ + (op == opInsert ? " +" : " -") + c->Name());
  }

 public:
  std::string tag_;
  std::vector<std::string>& log_;
};

// Gives the message of an expected exception, or a fixed text if nothing was thrown, so that a
// comparison fails readably. Exceptions of other types pass through.
template <class E, class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message;
  }
  return "no exception";
}

}  // namespace

TEST(Component, OwnerFreesItsComponentsLastFirst) {
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, "owner", log);
  auto* a = new Probe(owner, "a", log);
  new Probe(owner, "b", log);
  // A plain component writes no log, and it counts for its direct owner only, so the top owner
  // still has two.
  new TComponent(a);  // a grandchild
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(1)->Owner(), owner);
  EXPECT_EQ(a->ComponentCount(), 1);
  EXPECT_EQ(a->ComponentIndex(), 0);
  EXPECT_THROW(owner->Components(2), EListError);
  log.clear();
  owner->Free();
  // The freed components send no removal notices to each other or to the owner, otherwise they
  // would appear here.
  EXPECT_EQ(log, (std::vector<std::string>{"owner destroyed (destroying)", "b destroyed (destroying)",
                                          "a destroyed (destroying)"}));
}

TEST(Component, OwnerHearsOfInsertAndRemove) {
  std::vector<std::string> log;
  Probe owner(nullptr, "owner", log);
  auto* child = new Probe(&owner, "child", log);
  // The owner's own components hear of a removal as well.
  auto* sibling = new Probe(&owner, "sibling", log);
  log.clear();
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"child destroyed", "sibling -child", "owner -child"}));

  log.clear();
  // Removal detaches without freeing. The component is still owned while the notice goes out, so
  // it hears of its own removal, and likewise of its insertion.
  owner.RemoveComponent(sibling);
  EXPECT_EQ(sibling->Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  owner.InsertComponent(sibling);
  EXPECT_EQ(sibling->Owner(), &owner);
  EXPECT_EQ(log, (std::vector<std::string>{"sibling -sibling", "owner -sibling", "sibling +sibling", "owner +sibling"}));
}

TEST(Component, FreeNotificationTellsTheWatcherAndForgetsIt) {
  std::vector<std::string> log;
  auto* watcher = new Probe(nullptr, "watcher", log);
  auto* watched = new Probe(nullptr, "watched", log);
  // Neither owns the other; this link alone makes the watcher hear of the deletion.
  watched->FreeNotification(watcher);
  EXPECT_TRUE(watched->ComponentState().Contains(csFreeNotification));
  log.clear();
  delete watched;
  EXPECT_EQ(log, (std::vector<std::string>{"watched destroyed", "watcher -watched"}));

  // Freed the other way round, nothing is told to a component that is gone.
  auto* w2 = new Probe(nullptr, "w2", log);
  auto* x = new Probe(nullptr, "x", log);
  x->FreeNotification(w2);
  // Also takes the watcher off the other component's list; otherwise deleting x would call a freed
  // object.
  delete w2;
  log.clear();
  delete x;
  EXPECT_EQ(log, (std::vector<std::string>{"x destroyed"}));
  delete watcher;
}

TEST(Component, NamesAreIdentifiersUniqueInTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Button1");
  // Names are compared without case, and the message carries the name as it was passed.
  EXPECT_EQ(MessageOf<EComponentError>([&] { b->SetName("BUTTON1"); }), "A component named BUTTON1 already exists");
  EXPECT_EQ(MessageOf<EComponentError>([&] { b->SetName("1abc"); }), "'1abc' is not a valid component name");
  EXPECT_EQ(b->Name(), "");
  EXPECT_NO_THROW(a->SetName("BUTTON1"));  // the same name in other letters
  EXPECT_EQ(owner.FindComponent("button1"), a);
  // One component is still unnamed here, yet an empty name must not find it.
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  b->SetName("Button2");
  EXPECT_EQ(owner.FindComponent("Button2"), b);
  // Inserting a component whose name the owner already has fails the same way.
  TComponent other(nullptr);
  auto* c = new TComponent(&other);
  c->SetName("Button2");
  other.RemoveComponent(c);
  // The refused component stays without an owner, so nobody else frees it and the test has to.
  EXPECT_THROW(owner.InsertComponent(c), EComponentError);
  EXPECT_EQ(c->Owner(), nullptr);
  delete c;
}

TEST(Component, LoadingStateAndAssign) {
  std::vector<std::string> log;
  Probe p(nullptr, "p", log);
  // Sets loading and reading together; Loaded then clears the loading state.
  p.SetLoading(true);
  EXPECT_TRUE(p.ComponentState().Contains(csLoading));
  EXPECT_TRUE(p.ComponentState().Contains(csReading));
  p.Loaded();
  EXPECT_FALSE(p.ComponentState().Contains(csLoading));
  EXPECT_EQ(log.back(), "p loaded");

  TComponent a(nullptr), b(nullptr);
  // The base class can't copy anything itself, so assigning plain components throws.
  EXPECT_EQ(MessageOf<EConvertError>([&] { a.Assign(&b); }), "Cannot assign a TComponent to a TComponent");

  TComponent designer(nullptr);
  designer.SetDesigning(true);
  // The state is taken over from the owner on joining it, so the owner must be designing first.
  auto* d = new TComponent(&designer);
  EXPECT_TRUE(d->ComponentState().Contains(csDesigning));
}

TEST(Lists, PointerAndInterfaceLists) {
  TList l;
  int x = 1, y = 2;
  l.Add(&x);
  l.Add(&y);
  l.Insert(0, &y);
  EXPECT_EQ(l.IndexOf(&y), 0);
  // The list holds y, x, y. Only the first match goes, its index 0 is returned, and x, y remain.
  EXPECT_EQ(l.Remove(&y), 0);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l[1], &y);
  EXPECT_THROW(l.Delete(2), EListError);
  try {
    l.Items(-1);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (-1)");
  }

  int freed = 0;
  struct Counted : TObject {
    int* n;
    explicit Counted(int* c) : n(c) {}
    ~Counted() override { ++*n; }
  };
  {
    TObjectList owned;
    owned.Add(new Counted(&freed));
    owned.Add(new Counted(&freed));
    owned.Delete(0);
    EXPECT_EQ(freed, 1);
    // Extract gives the object back without freeing it, so the test deletes it. The list is then
    // empty, and its end must not raise the count past 2.
    auto* kept = static_cast<TObject*>(owned.Extract(owned[0]));
    EXPECT_EQ(freed, 1);
    delete kept;
  }
  EXPECT_EQ(freed, 2);
}

TEST(Lists, MethodListCallsInOrderAndForgetsRemovedHandlers) {
  TMethodList<TObject*> listeners;
  std::vector<std::string> log;
  int a = 0, b = 0;
  // The address is only the key under which a handler is replaced or removed.
  listeners.Add(&a, [&](TObject*) { log.push_back("a"); });
  listeners.Add(&b, [&](TObject*) {
    log.push_back("b");
    // Removes an earlier entry while the list is being called, so the walk must survive the list
    // shrinking. In the second round the key is gone already and the removal does nothing.
    listeners.Remove(&a);
  });
  listeners.Add(&a, [&](TObject*) { log.push_back("a2"); });  // replaces a's handler in place
  EXPECT_EQ(listeners.Count(), 2);
  listeners.CallMethods(nullptr);
  listeners.CallMethods(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b", "b"}));
}
