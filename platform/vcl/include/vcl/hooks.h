// Entry points of the class library that a library may patch with a 5-byte jump to its own
// replacement. Each is a plain function of this library, never inlined, whose body is the routine
// itself; the member functions only call it, so a patch at its address catches every call.
#pragma once
#include <string>

namespace vcl {
class TComponent;
class TPersistent;
class TReader;
}  // namespace vcl

namespace vcl::hooks {

// TComponent::InsertComponent.
void InsertComponent(TComponent* self, TComponent* component);
// TReader::ReadData, ReadProperty, ReadString and ReadWideString.
void ReaderReadData(TReader* reader, TComponent* instance);
void ReaderReadProperty(TReader* reader, TPersistent* instance);
std::string ReaderReadString(TReader* reader);
std::u16string ReaderReadWideString(TReader* reader);

}  // namespace vcl::hooks
