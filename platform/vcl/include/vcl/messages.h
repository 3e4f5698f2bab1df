// Messages unit of the class library: the message record that message methods receive.
#pragma once
#include <functional>

#include <win/types.h>

namespace vcl {

struct TMessage {
  win::UINT Msg = 0;
  win::WPARAM WParam = 0;
  win::LPARAM LParam = 0;
  win::LRESULT Result = 0;

  win::WORD WParamLo() const { return win::LOWORD(WParam); }
  win::WORD WParamHi() const { return win::HIWORD(WParam); }
  win::WORD LParamLo() const { return win::LOWORD(static_cast<win::DWORD_PTR>(LParam)); }
  win::WORD LParamHi() const { return win::HIWORD(static_cast<win::DWORD_PTR>(LParam)); }
};

// A method that handles window messages (sets Result).
using TWndMethod = std::function<void(TMessage& Message)>;

}  // namespace vcl
