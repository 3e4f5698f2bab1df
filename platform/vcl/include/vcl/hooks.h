// Entry points of the class library that a library may patch with a 5-byte jump to its own
// replacement. Each is a plain function of this library, never inlined, whose body is the routine
// itself; the member functions only call it, so a patch at its address catches every call.
#pragma once

namespace vcl {
class TComponent;
}

namespace vcl::hooks {

// The body of TComponent::InsertComponent.
void InsertComponent(TComponent* self, TComponent* component);

}  // namespace vcl::hooks
