/*
 * Holds a replaceable exception hook and matches ancestor names, ignoring case, by walking from a
 * class through its parents.
 */
#include "vcl/object.h"

#include "vcl/exceptions.h"

#include <strings.h>

namespace vcl {

TRaiseExceptionProc RaiseExceptionProc = nullptr;

bool TClass::InheritsFromName(const std::string& ancestor) const {
  for (const TClass* c = this; c; c = c->parent)
    if (strcasecmp(c->name, ancestor.c_str()) == 0) return true;
  return false;
}

}  // namespace vcl
