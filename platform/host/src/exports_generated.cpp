// Exports without behaviour of their own: preferences kept in the host's store, and the rest
// answering their defaults. Every call is recorded.
#include "exports.h"
#include "host/record.h"
#include "host_internal.h"

extern "C" {

// Gives callers a flat C interface in which a function builds a host::CallRecord under its own
// export name, adds its input arguments, commits the record and then produces its answer. The
// preference pairs share the host's store: a setter writes under a string key and the matching
// getter reads the same key, so the key text is what ties the two together. The functions after
// them leave that store alone and hand back constants, so an earlier call does not change what a
// later one answers. No order is needed between calls, but within a function the arguments go in
// ahead of Commit.
bool ClientAPI_GetPrefAnimatedPanels() {
  host::CallRecord rec("ClientAPI_GetPrefAnimatedPanels");
  // Commit runs before the store is read, so the record describes the call and not the value it
  // returned. The other getters keep the same order.
  rec.Commit();
  return host::PrefBool("PrefAnimatedPanels");
}

// The store key is the export name without its ClientAPI_Get or ClientAPI_Set prefix:
// ClientAPI_SetPrefAnimatedPanels writes "PrefAnimatedPanels", the key its getter reads. Both
// functions spell the key as a plain literal, so a typo in one would still compile and would split
// the pair.
void ClientAPI_SetPrefAnimatedPanels(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefAnimatedPanels");
  // The argument goes in between construction and Commit, so that it belongs to the record being
  // committed.
  rec.Arg(value);
  rec.Commit();
  // The store is changed last, when the call is already on record.
  host::SetPrefBool("PrefAnimatedPanels", value);
}

bool ClientAPI_GetPrefSaveToolsLayout() {
  // The name is a string literal, not derived from the function, so renaming an export means
  // editing this text by hand as well.
  host::CallRecord rec("ClientAPI_GetPrefSaveToolsLayout");
  rec.Commit();
  return host::PrefBool("PrefSaveToolsLayout");
}

// The new value is not compared with the stored one, so setting the same value twice makes two
// records and two store writes.
void ClientAPI_SetPrefSaveToolsLayout(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefSaveToolsLayout");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefSaveToolsLayout", value);
}

bool ClientAPI_GetPrefAutoTransparency() {
  host::CallRecord rec("ClientAPI_GetPrefAutoTransparency");
  rec.Commit();
  return host::PrefBool("PrefAutoTransparency");
}

// Changes its own key only. The dynamic and forced transparency flags and the two transparency
// limits are separate entries and stay as they were.
void ClientAPI_SetPrefAutoTransparency(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefAutoTransparency");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefAutoTransparency", value);
}

bool ClientAPI_GetPrefDynamicTransparency() {
  host::CallRecord rec("ClientAPI_GetPrefDynamicTransparency");
  rec.Commit();
  return host::PrefBool("PrefDynamicTransparency");
}

void ClientAPI_SetPrefDynamicTransparency(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefDynamicTransparency");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefDynamicTransparency", value);
}

// Integer preferences go through PrefInt and SetPrefInt, where the flags use PrefBool and
// SetPrefBool. Both halves of a pair must use the same kind, so changing the type of a preference
// means changing getter and setter together.
int32_t ClientAPI_GetPrefHighestTransparency() {
  host::CallRecord rec("ClientAPI_GetPrefHighestTransparency");
  rec.Commit();
  return host::PrefInt("PrefHighestTransparency");
}

// The number goes to the store as given, with no clamping here. It is not compared with
// PrefLowestTransparency either: a call with 40 while the lowest is 60 writes 40 and leaves the 60
// alone.
void ClientAPI_SetPrefHighestTransparency(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefHighestTransparency");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefHighestTransparency", value);
}

int32_t ClientAPI_GetPrefLowestTransparency() {
  host::CallRecord rec("ClientAPI_GetPrefLowestTransparency");
  rec.Commit();
  return host::PrefInt("PrefLowestTransparency");
}

// Independent of the highest limit, so the two setters may be called in either order with the same
// end result.
void ClientAPI_SetPrefLowestTransparency(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefLowestTransparency");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefLowestTransparency", value);
}

bool ClientAPI_GetPrefForceTransparency() {
  host::CallRecord rec("ClientAPI_GetPrefForceTransparency");
  rec.Commit();
  return host::PrefBool("PrefForceTransparency");
}

// Forcing is stored as a flag of its own. It does not rewrite PrefAutoTransparency or
// PrefDynamicTransparency, so clearing it later leaves those two as they were.
void ClientAPI_SetPrefForceTransparency(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefForceTransparency");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefForceTransparency", value);
}

bool ClientAPI_GetPrefSuppressStartupScreen() {
  host::CallRecord rec("ClientAPI_GetPrefSuppressStartupScreen");
  rec.Commit();
  return host::PrefBool("PrefSuppressStartupScreen");
}

// Only stores the flag. ClientAPI_ShowProductStartup does not look at it and does the same work
// whichever value is held here.
void ClientAPI_SetPrefSuppressStartupScreen(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefSuppressStartupScreen");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefSuppressStartupScreen", value);
}

bool ClientAPI_GetPrefShowPathInTitleBar() {
  host::CallRecord rec("ClientAPI_GetPrefShowPathInTitleBar");
  rec.Commit();
  return host::PrefBool("PrefShowPathInTitleBar");
}

// Nothing is redrawn or notified from here; code that depends on the flag has to read it back
// through the store.
void ClientAPI_SetPrefShowPathInTitleBar(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowPathInTitleBar");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowPathInTitleBar", value);
}

bool ClientAPI_GetPrefUseShadows() {
  host::CallRecord rec("ClientAPI_GetPrefUseShadows");
  rec.Commit();
  return host::PrefBool("PrefUseShadows");
}

void ClientAPI_SetPrefUseShadows(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefUseShadows");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefUseShadows", value);
}

bool ClientAPI_GetPrefUseLuna() {
  host::CallRecord rec("ClientAPI_GetPrefUseLuna");
  rec.Commit();
  return host::PrefBool("PrefUseLuna");
}

void ClientAPI_SetPrefUseLuna(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefUseLuna");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefUseLuna", value);
}

// The answer comes from the store on each call and is not cached in this function, so it follows
// changes made through the setter.
bool ClientAPI_GetPrefHideFloatingPanels() {
  host::CallRecord rec("ClientAPI_GetPrefHideFloatingPanels");
  rec.Commit();
  return host::PrefBool("PrefHideFloatingPanels");
}

void ClientAPI_SetPrefHideFloatingPanels(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefHideFloatingPanels");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefHideFloatingPanels", value);
}

// The delay is returned as a bare number. Neither this function nor its setter scales it, so both
// sides of the interface must agree on the unit.
int32_t ClientAPI_GetPrefPopupDelay() {
  host::CallRecord rec("ClientAPI_GetPrefPopupDelay");
  rec.Commit();
  return host::PrefInt("PrefPopupDelay");
}

// Zero and negative delays are passed to the store like any other value; a caller that needs a
// lower bound must apply it before the call.
void ClientAPI_SetPrefPopupDelay(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefPopupDelay");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefPopupDelay", value);
}

int32_t ClientAPI_GetPrefHideDelay() {
  host::CallRecord rec("ClientAPI_GetPrefHideDelay");
  rec.Commit();
  return host::PrefInt("PrefHideDelay");
}

// Kept apart from PrefPopupDelay: the two delays have separate keys and neither setter checks one
// against the other.
void ClientAPI_SetPrefHideDelay(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefHideDelay");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefHideDelay", value);
}

int32_t ClientAPI_GetPrefAnimationSpeed() {
  host::CallRecord rec("ClientAPI_GetPrefAnimationSpeed");
  rec.Commit();
  return host::PrefInt("PrefAnimationSpeed");
}

// Does not depend on PrefAnimatedPanels or PrefMenuAnimation, so a speed can be stored while those
// flags are off and is still there when they are turned on.
void ClientAPI_SetPrefAnimationSpeed(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefAnimationSpeed");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefAnimationSpeed", value);
}

bool ClientAPI_GetPrefRestoreOpenDocuments() {
  host::CallRecord rec("ClientAPI_GetPrefRestoreOpenDocuments");
  rec.Commit();
  return host::PrefBool("PrefRestoreOpenDocuments");
}

// Stores the switch alone. The list under PrefRestoreExcludedDocumentKinds is not cleared when
// this is set to false.
void ClientAPI_SetPrefRestoreOpenDocuments(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefRestoreOpenDocuments");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefRestoreOpenDocuments", value);
}

// Text cannot be returned by value through this C interface, so the caller supplies the buffer and
// its size and keeps ownership of both. The function returns nothing, which means the caller gets
// no length or success flag back.
void ClientAPI_GetPrefRestoreExcludedDocumentKinds(char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_GetPrefRestoreExcludedDocumentKinds");
  rec.Commit();
  // The result of PrefString is used inside the same expression, so even if it is a temporary it
  // lives until CopyOut has returned. Holding a raw pointer into it past this statement would lose
  // that guarantee.
  host::CopyOut(host::PrefString("PrefRestoreExcludedDocumentKinds"), buffer, bufferSize);
}

// The text is handed over whole: it is not split, trimmed or checked against known document kinds,
// so the format of the list is a matter between writer and reader.
void ClientAPI_SetPrefRestoreExcludedDocumentKinds(const char* value) {
  host::CallRecord rec("ClientAPI_SetPrefRestoreExcludedDocumentKinds");
  // The record is given the pointer as the caller passed it, before the null replacement below, so
  // the replacement affects the store and not the recorded argument.
  rec.Arg(value);
  rec.Commit();
  // A null pointer is replaced by a literal, so SetPrefString is never handed null from here.
  // Callers may therefore pass null, and the key is still written rather than left at its old
  // value.
  host::SetPrefString("PrefRestoreExcludedDocumentKinds", value ? value : "");
}

bool ClientAPI_GetPrefOpenTasksWhenNothingOpen() {
  host::CallRecord rec("ClientAPI_GetPrefOpenTasksWhenNothingOpen");
  rec.Commit();
  return host::PrefBool("PrefOpenTasksWhenNothingOpen");
}

// A separate entry from PrefShowTasksAtStartup; setting one does not alter the other.
void ClientAPI_SetPrefOpenTasksWhenNothingOpen(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefOpenTasksWhenNothingOpen");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefOpenTasksWhenNothingOpen", value);
}

bool ClientAPI_GetPrefShowViewTabs() {
  host::CallRecord rec("ClientAPI_GetPrefShowViewTabs");
  rec.Commit();
  return host::PrefBool("PrefShowViewTabs");
}

void ClientAPI_SetPrefShowViewTabs(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowViewTabs");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowViewTabs", value);
}

bool ClientAPI_GetPrefRememberFormsPerDocumentKind() {
  host::CallRecord rec("ClientAPI_GetPrefRememberFormsPerDocumentKind");
  rec.Commit();
  return host::PrefBool("PrefRememberFormsPerDocumentKind");
}

// Switches the option only. No form layout is saved, loaded or discarded by this call.
void ClientAPI_SetPrefRememberFormsPerDocumentKind(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefRememberFormsPerDocumentKind");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefRememberFormsPerDocumentKind", value);
}

bool ClientAPI_GetPrefShowComponentSymbols() {
  host::CallRecord rec("ClientAPI_GetPrefShowComponentSymbols");
  rec.Commit();
  return host::PrefBool("PrefShowComponentSymbols");
}

void ClientAPI_SetPrefShowComponentSymbols(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowComponentSymbols");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowComponentSymbols", value);
}

// This key has no Pref part because the export name has none; the rule of dropping ClientAPI_Get
// still gives "UseExternalWebBrowser". Adding Pref to the key in only one of the two functions
// would make them use different entries.
bool ClientAPI_GetUseExternalWebBrowser() {
  host::CallRecord rec("ClientAPI_GetUseExternalWebBrowser");
  rec.Commit();
  return host::PrefBool("UseExternalWebBrowser");
}

void ClientAPI_SetUseExternalWebBrowser(bool value) {
  host::CallRecord rec("ClientAPI_SetUseExternalWebBrowser");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("UseExternalWebBrowser", value);
}

bool ClientAPI_GetPrefHoverInformation() {
  host::CallRecord rec("ClientAPI_GetPrefHoverInformation");
  rec.Commit();
  return host::PrefBool("PrefHoverInformation");
}

void ClientAPI_SetPrefHoverInformation(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefHoverInformation");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefHoverInformation", value);
}

// Reads the delay without looking at PrefHoverInformation, so the number is answered whether or
// not that flag is on.
int32_t ClientAPI_GetPrefHoverInformationDelay() {
  host::CallRecord rec("ClientAPI_GetPrefHoverInformationDelay");
  rec.Commit();
  return host::PrefInt("PrefHoverInformationDelay");
}

// A delay of 0 is stored as 0 and does not switch PrefHoverInformation off; the flag and the delay
// are changed by separate calls.
void ClientAPI_SetPrefHoverInformationDelay(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefHoverInformationDelay");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefHoverInformationDelay", value);
}

bool ClientAPI_GetPrefClickInformation() {
  host::CallRecord rec("ClientAPI_GetPrefClickInformation");
  rec.Commit();
  return host::PrefBool("PrefClickInformation");
}

// Hover and click information have a flag and a delay each, four keys in all, and this call writes
// one of them.
void ClientAPI_SetPrefClickInformation(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefClickInformation");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefClickInformation", value);
}

int32_t ClientAPI_GetPrefClickInformationDelay() {
  host::CallRecord rec("ClientAPI_GetPrefClickInformationDelay");
  rec.Commit();
  return host::PrefInt("PrefClickInformationDelay");
}

// The key differs from the flag's key only by the Delay suffix. Dropping the suffix would aim an
// integer write at the entry that holds the boolean.
void ClientAPI_SetPrefClickInformationDelay(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefClickInformationDelay");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefClickInformationDelay", value);
}

bool ClientAPI_GetPrefShowNavigationBar() {
  host::CallRecord rec("ClientAPI_GetPrefShowNavigationBar");
  rec.Commit();
  return host::PrefBool("PrefShowNavigationBar");
}

void ClientAPI_SetPrefShowNavigationBar(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowNavigationBar");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowNavigationBar", value);
}

// One number stands for the size, so width and height cannot be set apart through this interface.
int32_t ClientAPI_GetPrefFavoritesThumbnailSize() {
  host::CallRecord rec("ClientAPI_GetPrefFavoritesThumbnailSize");
  rec.Commit();
  return host::PrefInt("PrefFavoritesThumbnailSize");
}

// The size is not checked for zero or for an upper limit before it is written, so code that
// allocates or scales by it has to apply its own bounds.
void ClientAPI_SetPrefFavoritesThumbnailSize(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefFavoritesThumbnailSize");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefFavoritesThumbnailSize", value);
}

bool ClientAPI_GetPrefShowDocumentsBar() {
  host::CallRecord rec("ClientAPI_GetPrefShowDocumentsBar");
  rec.Commit();
  return host::PrefBool("PrefShowDocumentsBar");
}

// Turning the bar off leaves its grouping, equal buttons, auto hide, multi-line and middle click
// entries untouched, so they still hold when it is turned on again.
void ClientAPI_SetPrefShowDocumentsBar(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowDocumentsBar");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowDocumentsBar", value);
}

// The grouping travels as a plain integer, not as an enum, and is returned without a check that it
// is one of the values the caller knows.
int32_t ClientAPI_GetPrefDocumentsBarGrouping() {
  host::CallRecord rec("ClientAPI_GetPrefDocumentsBarGrouping");
  rec.Commit();
  return host::PrefInt("PrefDocumentsBarGrouping");
}

// Any int32_t is accepted, so a new grouping mode needs no change here, and an unknown number is
// passed on as well.
void ClientAPI_SetPrefDocumentsBarGrouping(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefDocumentsBarGrouping");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefDocumentsBarGrouping", value);
}

bool ClientAPI_GetPrefDocumentsBarEqualButtons() {
  host::CallRecord rec("ClientAPI_GetPrefDocumentsBarEqualButtons");
  rec.Commit();
  return host::PrefBool("PrefDocumentsBarEqualButtons");
}

void ClientAPI_SetPrefDocumentsBarEqualButtons(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefDocumentsBarEqualButtons");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefDocumentsBarEqualButtons", value);
}

bool ClientAPI_GetPrefDocumentsBarAutoHide() {
  host::CallRecord rec("ClientAPI_GetPrefDocumentsBarAutoHide");
  rec.Commit();
  return host::PrefBool("PrefDocumentsBarAutoHide");
}

// Auto hide and multi-line are stored independently, and no combination of the two is refused.
void ClientAPI_SetPrefDocumentsBarAutoHide(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefDocumentsBarAutoHide");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefDocumentsBarAutoHide", value);
}

bool ClientAPI_GetPrefDocumentsBarMultiLine() {
  host::CallRecord rec("ClientAPI_GetPrefDocumentsBarMultiLine");
  rec.Commit();
  return host::PrefBool("PrefDocumentsBarMultiLine");
}

void ClientAPI_SetPrefDocumentsBarMultiLine(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefDocumentsBarMultiLine");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefDocumentsBarMultiLine", value);
}

bool ClientAPI_GetPrefDocumentsBarMiddleClickClose() {
  host::CallRecord rec("ClientAPI_GetPrefDocumentsBarMiddleClickClose");
  rec.Commit();
  return host::PrefBool("PrefDocumentsBarMiddleClickClose");
}

// Records and stores the choice; the handling of the mouse click itself belongs to whoever reads
// the key.
void ClientAPI_SetPrefDocumentsBarMiddleClickClose(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefDocumentsBarMiddleClickClose");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefDocumentsBarMiddleClickClose", value);
}

bool ClientAPI_GetPrefCtrlTabActivatesRecent() {
  host::CallRecord rec("ClientAPI_GetPrefCtrlTabActivatesRecent");
  rec.Commit();
  return host::PrefBool("PrefCtrlTabActivatesRecent");
}

// Does not affect PrefActivateLastActiveOnClose, which has its own key even though both concern
// which document becomes active.
void ClientAPI_SetPrefCtrlTabActivatesRecent(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefCtrlTabActivatesRecent");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefCtrlTabActivatesRecent", value);
}

bool ClientAPI_GetPrefActivateLastActiveOnClose() {
  host::CallRecord rec("ClientAPI_GetPrefActivateLastActiveOnClose");
  rec.Commit();
  return host::PrefBool("PrefActivateLastActiveOnClose");
}

void ClientAPI_SetPrefActivateLastActiveOnClose(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefActivateLastActiveOnClose");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefActivateLastActiveOnClose", value);
}

// Same buffer contract as the other string preference: the caller owns the memory, and bufferSize
// must describe the real size of buffer because it is forwarded without a check.
void ClientAPI_GetPrefCurrentOutputGenerator(char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_GetPrefCurrentOutputGenerator");
  rec.Commit();
  host::CopyOut(host::PrefString("PrefCurrentOutputGenerator"), buffer, bufferSize);
}

// The generator name is not looked up before it is stored, so a name that matches no installed
// generator is accepted here and has to be dealt with by the reader.
void ClientAPI_SetPrefCurrentOutputGenerator(const char* value) {
  host::CallRecord rec("ClientAPI_SetPrefCurrentOutputGenerator");
  rec.Arg(value);
  rec.Commit();
  // As with the excluded document kinds, null becomes a literal, so passing null overwrites the
  // previous generator name instead of keeping it.
  host::SetPrefString("PrefCurrentOutputGenerator", value ? value : "");
}

bool ClientAPI_GetPrefShowStatusBar() {
  host::CallRecord rec("ClientAPI_GetPrefShowStatusBar");
  rec.Commit();
  return host::PrefBool("PrefShowStatusBar");
}

void ClientAPI_SetPrefShowStatusBar(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowStatusBar");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowStatusBar", value);
}

bool ClientAPI_GetPrefPanelDockingHints() {
  host::CallRecord rec("ClientAPI_GetPrefPanelDockingHints");
  rec.Commit();
  return host::PrefBool("PrefPanelDockingHints");
}

// Changes the stored flag without touching any panel that is being dragged or docked at the moment
// of the call.
void ClientAPI_SetPrefPanelDockingHints(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefPanelDockingHints");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefPanelDockingHints", value);
}

bool ClientAPI_GetPrefMenuAnimation() {
  host::CallRecord rec("ClientAPI_GetPrefMenuAnimation");
  rec.Commit();
  return host::PrefBool("PrefMenuAnimation");
}

void ClientAPI_SetPrefMenuAnimation(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefMenuAnimation");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefMenuAnimation", value);
}

int32_t ClientAPI_GetPrefHoverPreviewSize() {
  host::CallRecord rec("ClientAPI_GetPrefHoverPreviewSize");
  rec.Commit();
  return host::PrefInt("PrefHoverPreviewSize");
}

// Not tied to PrefFavoritesThumbnailSize: the two sizes have separate keys, so changing one does
// not resize the other.
void ClientAPI_SetPrefHoverPreviewSize(int32_t value) {
  host::CallRecord rec("ClientAPI_SetPrefHoverPreviewSize");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefInt("PrefHoverPreviewSize", value);
}

bool ClientAPI_GetPrefRestoreWorkspace() {
  host::CallRecord rec("ClientAPI_GetPrefRestoreWorkspace");
  rec.Commit();
  return host::PrefBool("PrefRestoreWorkspace");
}

// Workspace, open documents and form positions are restored under three separate flags; setting
// this one does not imply the others.
void ClientAPI_SetPrefRestoreWorkspace(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefRestoreWorkspace");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefRestoreWorkspace", value);
}

bool ClientAPI_GetPrefShowTasksAtStartup() {
  host::CallRecord rec("ClientAPI_GetPrefShowTasksAtStartup");
  rec.Commit();
  return host::PrefBool("PrefShowTasksAtStartup");
}

// The key is the setting for startup, so a call made later only stores a value and opens nothing.
void ClientAPI_SetPrefShowTasksAtStartup(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefShowTasksAtStartup");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefShowTasksAtStartup", value);
}

bool ClientAPI_GetPrefRestoreFormsPosition() {
  host::CallRecord rec("ClientAPI_GetPrefRestoreFormsPosition");
  rec.Commit();
  return host::PrefBool("PrefRestoreFormsPosition");
}

void ClientAPI_SetPrefRestoreFormsPosition(bool value) {
  host::CallRecord rec("ClientAPI_SetPrefRestoreFormsPosition");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("PrefRestoreFormsPosition", value);
}

bool ClientAPI_GetIntegratedHelpSystem() {
  host::CallRecord rec("ClientAPI_GetIntegratedHelpSystem");
  rec.Commit();
  return host::PrefBool("IntegratedHelpSystem");
}

// Like the other entries without Pref in the name, this uses the same store and the same calls as
// the Pref group; the difference lies in the key text alone.
void ClientAPI_SetIntegratedHelpSystem(bool value) {
  host::CallRecord rec("ClientAPI_SetIntegratedHelpSystem");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("IntegratedHelpSystem", value);
}

bool ClientAPI_GetUseSystemLocaleLanguage() {
  host::CallRecord rec("ClientAPI_GetUseSystemLocaleLanguage");
  rec.Commit();
  return host::PrefBool("UseSystemLocaleLanguage");
}

// This flag, UseLocalizedDialogs and UseLocalizedResources are three separate entries. Turning the
// system language off does not clear the other two.
void ClientAPI_SetUseSystemLocaleLanguage(bool value) {
  host::CallRecord rec("ClientAPI_SetUseSystemLocaleLanguage");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("UseSystemLocaleLanguage", value);
}

bool ClientAPI_GetUseLocalizedDialogs() {
  host::CallRecord rec("ClientAPI_GetUseLocalizedDialogs");
  rec.Commit();
  return host::PrefBool("UseLocalizedDialogs");
}

// Dialogs and resources are switched apart, so a caller wanting both localised makes two calls and
// gets two records.
void ClientAPI_SetUseLocalizedDialogs(bool value) {
  host::CallRecord rec("ClientAPI_SetUseLocalizedDialogs");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("UseLocalizedDialogs", value);
}

bool ClientAPI_GetUseLocalizedResources() {
  host::CallRecord rec("ClientAPI_GetUseLocalizedResources");
  rec.Commit();
  return host::PrefBool("UseLocalizedResources");
}

// No resource is reloaded here. The call ends once the store has been written.
void ClientAPI_SetUseLocalizedResources(bool value) {
  host::CallRecord rec("ClientAPI_SetUseLocalizedResources");
  rec.Arg(value);
  rec.Commit();
  host::SetPrefBool("UseLocalizedResources", value);
}

// From here on the functions do not use the preference store. This one leaves nothing behind but
// its record, so calling it twice, or without a matching hide, needs no cleanup.
void ClientAPI_ShowProductStartup() {
  host::CallRecord rec("ClientAPI_ShowProductStartup");
  rec.Commit();
}

// Does not check that a show came first, because no visible state is kept.
void ClientAPI_HideProductStartup() {
  host::CallRecord rec("ClientAPI_HideProductStartup");
  rec.Commit();
}

// The message goes into the record and nowhere else; it is not queued, so there is nothing to
// flush or free afterwards.
void ClientAPI_AddStartupMessage(const char* message) {
  host::CallRecord rec("ClientAPI_AddStartupMessage");
  rec.Arg(message);
  rec.Commit();
}

void ClientAPI_AddShutdownMessage(const char* message) {
  host::CallRecord rec("ClientAPI_AddShutdownMessage");
  rec.Arg(message);
  rec.Commit();
}

// The output does not depend on fileName: CopyOut is given a constant. Only the input is recorded,
// and the buffer and its size are left out, as in the other functions that fill a caller's buffer.
void ClientAPI_ConvertFileNameToWildCard(const char* fileName, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_ConvertFileNameToWildCard");
  rec.Arg(fileName);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// maxLength and bufferSize are different things. The first is an input that is recorded and has no
// influence on the answer; the second is the capacity of buffer and goes only to CopyOut.
void ClientAPI_FilePathInShort(const char* path, int32_t maxLength, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_FilePathInShort");
  rec.Arg(path);
  rec.Arg(maxLength);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// No file is opened. The buffer is filled from a constant and the result is 0 whether or not
// fileName exists.
int32_t ClientAPI_GetPCharFromFile(const char* fileName, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_GetPCharFromFile");
  rec.Arg(fileName);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
  return 0;
}

// False is the fixed answer, and maxBackups takes no part in it: 0, 5 or a negative number are
// recorded and lead to the same result. No file is copied or rotated.
bool ClientAPI_MakeNewBackUp(const char* fileName, int32_t maxBackups) {
  host::CallRecord rec("ClientAPI_MakeNewBackUp");
  rec.Arg(fileName);
  rec.Arg(maxBackups);
  rec.Commit();
  return false;
}

// The module name is not looked up and nothing is unloaded, so pointers into a module stay as they
// were after this call.
bool ClientAPI_RemoveModuleFromMemory(const char* moduleName) {
  host::CallRecord rec("ClientAPI_RemoveModuleFromMemory");
  rec.Arg(moduleName);
  rec.Commit();
  return false;
}

// Writes no file, so a later ClientAPI_GetPCharFromFile with the same name does not see the text.
// The text is passed to the record in full, not as a length or summary.
bool ClientAPI_SetFileFromPChar(const char* fileName, const char* text) {
  host::CallRecord rec("ClientAPI_SetFileFromPChar");
  rec.Arg(fileName);
  rec.Arg(text);
  rec.Commit();
  return false;
}

// The platform is not asked for the folder, so callers on different machines or accounts get the
// same answer.
void ClientAPI_GetLocalAppDataFolder(char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_GetLocalAppDataFolder");
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

void ClientAPI_GetCommonAppDataFolder(char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_GetCommonAppDataFolder");
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// There are two output buffers, each with its own capacity. Both are filled even though the result
// is false, so the caller does not have to initialise them before reading.
bool ClientAPI_GetHelpFileAndTopic(const char* reference, char* helpFile, int32_t helpFileSize, char* topic, int32_t topicSize) {
  host::CallRecord rec("ClientAPI_GetHelpFileAndTopic");
  rec.Arg(reference);
  rec.Commit();
  // Each buffer is paired with its own size; swapping the two sizes would give CopyOut the wrong
  // limit whenever the capacities differ.
  host::CopyOut("", helpFile, helpFileSize);
  host::CopyOut("", topic, topicSize);
  return false;
}

// The false result and the buffer contents are constants. Text passed to ClientAPI_SetUpdatesInfo
// is not kept for this function to return.
bool ClientAPI_QueryUpdatesInfo(char* buffer, int32_t bufferSize) {
  host::CallRecord rec("ClientAPI_QueryUpdatesInfo");
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
  return false;
}

void ClientAPI_SetUpdatesInfo(const char* info) {
  host::CallRecord rec("ClientAPI_SetUpdatesInfo");
  rec.Arg(info);
  rec.Commit();
}

// Keeps no nesting count, so begin and end calls need not balance as far as this code is
// concerned.
void ClientAPI_BeginCursor() {
  host::CallRecord rec("ClientAPI_BeginCursor");
  rec.Commit();
}

void ClientAPI_EndCursor() {
  host::CallRecord rec("ClientAPI_EndCursor");
  rec.Commit();
}

// No mapping table exists here. After a call that maps a drive, VFSAPI_VFS_GetMappedDriveCount
// still answers 0.
bool VFSAPI_VFS_MapVirtualDrive(const char* driveName, const char* path) {
  host::CallRecord rec("VFSAPI_VFS_MapVirtualDrive");
  rec.Arg(driveName);
  rec.Arg(path);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_UnMapVirtualDrive(const char* driveName) {
  host::CallRecord rec("VFSAPI_VFS_UnMapVirtualDrive");
  rec.Arg(driveName);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_RenameVirtualDrive(const char* oldName, const char* newName) {
  host::CallRecord rec("VFSAPI_VFS_RenameVirtualDrive");
  rec.Arg(oldName);
  rec.Arg(newName);
  rec.Commit();
  return false;
}

// With a count of 0, a loop from 0 up to the count never reaches VFSAPI_VFS_GetMappedDriveName.
int32_t VFSAPI_VFS_GetMappedDriveCount() {
  host::CallRecord rec("VFSAPI_VFS_GetMappedDriveCount");
  rec.Commit();
  return 0;
}

// The index is not range checked, because it is not used to look anything up; -1 and 7 get the
// same answer.
void VFSAPI_VFS_GetMappedDriveName(int32_t index, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetMappedDriveName");
  rec.Arg(index);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// The int32_t result is a constant rather than an allocated handle, so nothing is reserved by this
// call and nothing leaks if it is not closed.
int32_t VFSAPI_VFSAssign(const char* path) {
  host::CallRecord rec("VFSAPI_VFSAssign");
  rec.Arg(path);
  rec.Commit();
  return 0;
}

int32_t VFSAPI_VFSAssignFile(const char* path, int32_t mode) {
  host::CallRecord rec("VFSAPI_VFSAssignFile");
  rec.Arg(path);
  rec.Arg(mode);
  rec.Commit();
  return 0;
}

// The number is only recorded. Closing the same value twice, or one that was never returned, makes
// two ordinary records and frees nothing.
void VFSAPI_VFSCloseFile(int32_t file) {
  host::CallRecord rec("VFSAPI_VFSCloseFile");
  rec.Arg(file);
  rec.Commit();
}

bool VFSAPI_VFS_Reset(int32_t file) {
  host::CallRecord rec("VFSAPI_VFS_Reset");
  rec.Arg(file);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_Rewrite(int32_t file) {
  host::CallRecord rec("VFSAPI_VFS_Rewrite");
  rec.Arg(file);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_Truncate(int32_t file) {
  host::CallRecord rec("VFSAPI_VFS_Truncate");
  rec.Arg(file);
  rec.Commit();
  return false;
}

// The position is 64 bits wide, matching the results of VFSAPI_VFS_FilePos and
// VFSAPI_VFS_FileSize, so offsets above 2147483647 fit the signature. It is not remembered: the
// reported position stays 0 afterwards.
bool VFSAPI_VFS_Seek(int32_t file, int64_t position) {
  host::CallRecord rec("VFSAPI_VFS_Seek");
  rec.Arg(file);
  rec.Arg(position);
  rec.Commit();
  return false;
}

// Nothing is written through data here, so the caller's memory keeps its earlier contents. The
// result is 0 for whatever count was asked, and it must be checked before the block is used.
int32_t VFSAPI_VFSBlockRead(int32_t file, void* data, int32_t count) {
  host::CallRecord rec("VFSAPI_VFSBlockRead");
  rec.Arg(file);
  rec.Arg(data);
  rec.Arg(count);
  rec.Commit();
  return 0;
}

// The bytes behind data are not stored. With count 512 the result is still 0, so a caller
// comparing the result with count sees that the block was not taken.
int32_t VFSAPI_VFSBlockWrite(int32_t file, const void* data, int32_t count) {
  host::CallRecord rec("VFSAPI_VFSBlockWrite");
  rec.Arg(file);
  rec.Arg(data);
  rec.Arg(count);
  rec.Commit();
  return 0;
}

bool VFSAPI_VFS_EOF(int32_t file) {
  host::CallRecord rec("VFSAPI_VFS_EOF");
  rec.Arg(file);
  rec.Commit();
  return false;
}

int64_t VFSAPI_VFS_FilePos(int32_t file) {
  host::CallRecord rec("VFSAPI_VFS_FilePos");
  rec.Arg(file);
  rec.Commit();
  return 0;
}

int64_t VFSAPI_VFS_FileSize(int32_t file) {
  host::CallRecord rec("VFSAPI_VFS_FileSize");
  rec.Arg(file);
  rec.Commit();
  return 0;
}

// There is no error state behind this answer: the functions that return false set nothing that
// could be read here, and calling it resets nothing.
int32_t VFSAPI_VFS_IOResult() {
  host::CallRecord rec("VFSAPI_VFS_IOResult");
  rec.Commit();
  return 0;
}

// No file is created on disk or in memory, and the path is not checked for existing content.
int32_t VFSAPI_VFSCreateFile(const char* path) {
  host::CallRecord rec("VFSAPI_VFSCreateFile");
  rec.Arg(path);
  rec.Commit();
  return 0;
}

bool VFSAPI_VFS_DeleteDir(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_DeleteDir");
  rec.Arg(path);
  rec.Commit();
  return false;
}

// Arguments are recorded in parameter order, source first and target second. Both are strings, so
// swapping them would compile and leave a misleading record.
bool VFSAPI_VFS_RenameFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_RenameFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_CopyFileToVFSFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_CopyFileToVFSFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_CopyVFSFileToFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_CopyVFSFileToFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_ExportToFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_ExportToFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_ImportFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_ImportFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_ChangeFileName(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_ChangeFileName");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

// Here the target comes first and the shortcut second, the reverse of VFSAPI_VFS_UpdateShortCut.
// Both are const char*, so the compiler does not catch a mix-up.
bool VFSAPI_VFS_MakeShortCut(const char* target, const char* shortcut) {
  host::CallRecord rec("VFSAPI_VFS_MakeShortCut");
  rec.Arg(target);
  rec.Arg(shortcut);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_CopyFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_CopyFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_CopyLink(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_CopyLink");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_MoveFile(const char* from, const char* to) {
  host::CallRecord rec("VFSAPI_VFS_MoveFile");
  rec.Arg(from);
  rec.Arg(to);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_MakePath(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_MakePath");
  rec.Arg(path);
  rec.Commit();
  return false;
}

// Answers false for a well-formed path too; the text is not parsed.
bool VFSAPI_VFS_IsValidPath(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_IsValidPath");
  rec.Arg(path);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_IsVFSFileName(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_IsVFSFileName");
  rec.Arg(path);
  rec.Commit();
  return false;
}

// Despite taking a pointer, the function makes no null test of its own: path goes to the record
// and the result is false in any case.
bool VFSAPI_VFS_IsNullAddress(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_IsNullAddress");
  rec.Arg(path);
  rec.Commit();
  return false;
}

void VFSAPI_VFS_GetExternalPathForDrive(const char* driveName, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetExternalPathForDrive");
  rec.Arg(driveName);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// The input path is not echoed back as a fallback, so a caller must not assume that the buffer
// holds its own path when no translation took place.
void VFSAPI_VFS_GetExternalPathForFile(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetExternalPathForFile");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

void VFSAPI_VFS_GetFullPathForFile(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetFullPathForFile");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

void VFSAPI_VFS_GetFullPathDisplay(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetFullPathDisplay");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// base and path are not joined. They are recorded in that order, and the output is the same for a
// relative path and for one that is already absolute.
void VFSAPI_VFS_ExpandRelativePath(const char* base, const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_ExpandRelativePath");
  rec.Arg(base);
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

void VFSAPI_VFS_ExtractFileDrive(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_ExtractFileDrive");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// An offset of 0 is returned for every path, whatever separators it contains.
int32_t VFSAPI_VFS_ExtractFileOffset(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_ExtractFileOffset");
  rec.Arg(path);
  rec.Commit();
  return 0;
}

void VFSAPI_VFS_ExtractRelativePath(const char* base, const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_ExtractRelativePath");
  rec.Arg(base);
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

void VFSAPI_VFS_PreviousFolder(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_PreviousFolder");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// The output is built from a constant and not from path, so passing the same memory as path and
// buffer does not change the answer; the path is recorded before CopyOut runs.
void VFSAPI_VFS_ProcessPath(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_ProcessPath");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

void VFSAPI_VFS_ResolveShortCut(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_ResolveShortCut");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// search belongs to the caller. It is neither dereferenced nor freed by this function, only handed
// to the record.
void VFSAPI_VFS_FindClose(void* search) {
  host::CallRecord rec("VFSAPI_VFS_FindClose");
  rec.Arg(search);
  rec.Commit();
}

int32_t VFSAPI_VFS_FindNext(void* search) {
  host::CallRecord rec("VFSAPI_VFS_FindNext");
  rec.Arg(search);
  rec.Commit();
  return 0;
}

// Nothing is written through search here, so its contents remain whatever the caller put there.
// The pattern and attributes are recorded without being matched against anything.
int32_t VFSAPI_VFS_FindFirst(const char* pattern, int32_t attributes, void* search) {
  host::CallRecord rec("VFSAPI_VFS_FindFirst");
  rec.Arg(pattern);
  rec.Arg(attributes);
  rec.Arg(search);
  rec.Commit();
  return 0;
}

// No object is allocated, so there is no ownership to pass on, and a caller must test for null
// before treating the result as a stream.
void* VFSAPI_VFS_StreamCreate() {
  host::CallRecord rec("VFSAPI_VFS_StreamCreate");
  rec.Commit();
  return nullptr;
}

// Pairs with VFSAPI_VFS_StreamCreate, which returns nullptr, so there is nothing to release. A
// real pointer passed in would not be freed either.
void VFSAPI_VFS_StreamDestroy(void* stream) {
  host::CallRecord rec("VFSAPI_VFS_StreamDestroy");
  rec.Arg(stream);
  rec.Commit();
}

bool VFSAPI_VFS_StreamLoadFromFile(void* stream, const char* fileName) {
  host::CallRecord rec("VFSAPI_VFS_StreamLoadFromFile");
  rec.Arg(stream);
  rec.Arg(fileName);
  rec.Commit();
  return false;
}

// Follows the same rule as VFSAPI_VFSBlockRead: data is left untouched by this function and the
// result is 0. The stream pointer is not dereferenced here, so the null from
// VFSAPI_VFS_StreamCreate leads to the same answer.
int32_t VFSAPI_VFS_StreamRead(void* stream, void* data, int32_t count) {
  host::CallRecord rec("VFSAPI_VFS_StreamRead");
  rec.Arg(stream);
  rec.Arg(data);
  rec.Arg(count);
  rec.Commit();
  return 0;
}

bool VFSAPI_VFS_StreamSaveToFile(void* stream, const char* fileName) {
  host::CallRecord rec("VFSAPI_VFS_StreamSaveToFile");
  rec.Arg(stream);
  rec.Arg(fileName);
  rec.Commit();
  return false;
}

// The origin is not interpreted, so no value of it is rejected. Offset 100 from any origin gives
// 0, because no position is tracked.
int64_t VFSAPI_VFS_StreamSeek(void* stream, int64_t offset, int32_t origin) {
  host::CallRecord rec("VFSAPI_VFS_StreamSeek");
  rec.Arg(stream);
  rec.Arg(offset);
  rec.Arg(origin);
  rec.Commit();
  return 0;
}

// Returns nothing, so the caller cannot tell from this call whether a size was applied; none is
// kept here.
void VFSAPI_VFS_StreamSetSize(void* stream, int64_t size) {
  host::CallRecord rec("VFSAPI_VFS_StreamSetSize");
  rec.Arg(stream);
  rec.Arg(size);
  rec.Commit();
}

int32_t VFSAPI_VFS_StreamWrite(void* stream, const void* data, int32_t count) {
  host::CallRecord rec("VFSAPI_VFS_StreamWrite");
  rec.Arg(stream);
  rec.Arg(data);
  rec.Arg(count);
  rec.Commit();
  return 0;
}

int32_t VFSAPI_VFS_GetFileAttributesByName(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_GetFileAttributesByName");
  rec.Arg(path);
  rec.Commit();
  return 0;
}

// The New variant answers exactly as the plain one does. They stay distinguishable in the records
// because each passes its own export name.
int32_t VFSAPI_VFS_GetFileAttributesByNameNew(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_GetFileAttributesByNameNew");
  rec.Arg(path);
  rec.Commit();
  return 0;
}

void VFSAPI_VFS_GetFileEditorName(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetFileEditorName");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
}

// Always false, since no deleted item is tracked; VFSAPI_VFS_DeleteDir keeps nothing that could be
// restored.
bool VFSAPI_VFS_RestoreFromRecycleBin(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_RestoreFromRecycleBin");
  rec.Arg(path);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_SetFileAttributesByName(const char* path, int32_t attributes) {
  host::CallRecord rec("VFSAPI_VFS_SetFileAttributesByName");
  rec.Arg(path);
  rec.Arg(attributes);
  rec.Commit();
  return false;
}

// The editor name is not stored, so VFSAPI_VFS_GetFileEditorName does not return it afterwards.
bool VFSAPI_VFS_SetFileEditorName(const char* path, const char* editorName) {
  host::CallRecord rec("VFSAPI_VFS_SetFileEditorName");
  rec.Arg(path);
  rec.Arg(editorName);
  rec.Commit();
  return false;
}

// The extended form needs a name of its own because functions with C linkage cannot be overloaded
// on their parameters. It differs from VFSAPI_VFS_ExportToFile only by the extra flags in the
// record.
bool VFSAPI_VFS_ExportToFileEx(const char* from, const char* to, int32_t flags) {
  host::CallRecord rec("VFSAPI_VFS_ExportToFileEx");
  rec.Arg(from);
  rec.Arg(to);
  rec.Arg(flags);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_ImportFileEx(const char* from, const char* to, int32_t flags) {
  host::CallRecord rec("VFSAPI_VFS_ImportFileEx");
  rec.Arg(from);
  rec.Arg(to);
  rec.Arg(flags);
  rec.Commit();
  return false;
}

// flags is recorded as one integer and no bit of it is tested, so unknown bits are not refused.
bool VFSAPI_VFS_CopyFileEx(const char* from, const char* to, int32_t flags) {
  host::CallRecord rec("VFSAPI_VFS_CopyFileEx");
  rec.Arg(from);
  rec.Arg(to);
  rec.Arg(flags);
  rec.Commit();
  return false;
}

bool VFSAPI_VFS_CopyLinkEx(const char* from, const char* to, int32_t flags) {
  host::CallRecord rec("VFSAPI_VFS_CopyLinkEx");
  rec.Arg(from);
  rec.Arg(to);
  rec.Arg(flags);
  rec.Commit();
  return false;
}

// Does not forward to VFSAPI_VFS_MoveFile, so one call makes one record, under the Ex name.
bool VFSAPI_VFS_MoveFileEx(const char* from, const char* to, int32_t flags) {
  host::CallRecord rec("VFSAPI_VFS_MoveFileEx");
  rec.Arg(from);
  rec.Arg(to);
  rec.Arg(flags);
  rec.Commit();
  return false;
}

// Reports through both channels: the buffer is filled first and the result is false. A caller
// should look at the result before using the text.
bool VFSAPI_VFS_GetShortcutInfo(const char* path, char* buffer, int32_t bufferSize) {
  host::CallRecord rec("VFSAPI_VFS_GetShortcutInfo");
  rec.Arg(path);
  rec.Commit();
  host::CopyOut("", buffer, bufferSize);
  return false;
}

// The shortcut comes first here and the record keeps that order, so its arguments must not be read
// as source and target like those of the copy functions.
bool VFSAPI_VFS_UpdateShortCut(const char* shortcut, const char* target) {
  host::CallRecord rec("VFSAPI_VFS_UpdateShortCut");
  rec.Arg(shortcut);
  rec.Arg(target);
  rec.Commit();
  return false;
}

// Creates no storage and remembers no path, so repeated calls with the same path give the same
// false and never report a duplicate.
bool VFSAPI_VFS_CreateStorageDevice(const char* path) {
  host::CallRecord rec("VFSAPI_VFS_CreateStorageDevice");
  rec.Arg(path);
  rec.Commit();
  return false;
}

}  // extern "C"
