// A minimal DDE client of the Windows API stand-in: every call is recorded in the call log and
// answered with a settable outcome; no DDE server runs here.
#pragma once
#include <string>

#include "win/types.h"

namespace win {

struct HSZ__ {
  int unused;
};
using HSZ = HSZ__*;
struct HCONV__ {
  int unused;
};
using HCONV = HCONV__*;
struct HDDEDATA__ {
  int unused;
};
using HDDEDATA = HDDEDATA__*;

struct SECURITY_QUALITY_OF_SERVICE {
  DWORD Length = 0;
  int ImpersonationLevel = 0;
  BYTE ContextTrackingMode = 0;
  BYTE EffectiveOnly = 0;
};
struct CONVCONTEXT {
  UINT cb = 0;
  UINT wFlags = 0;
  UINT wCountryID = 0;
  int iCodePage = 0;
  DWORD dwLangID = 0;
  DWORD dwSecurity = 0;
  SECURITY_QUALITY_OF_SERVICE qos;
};
static_assert(sizeof(CONVCONTEXT) == 36);

using PFNCALLBACK = HDDEDATA (*)(UINT uType, UINT uFmt, HCONV hconv, HSZ hsz1, HSZ hsz2, HDDEDATA hdata,
                                 ULONG_PTR dwData1, ULONG_PTR dwData2);

constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr DWORD APPCLASS_STANDARD = 0x00000000;
constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr int CP_WINANSI = 1004;
constexpr int CP_WINUNICODE = 1200;
constexpr UINT XCLASS_FLAGS = 0x4000;
constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
constexpr UINT XTYP_REQUEST = 0x00B0 | 0x2000;
constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

UINT DdeInitializeA(DWORD* pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
BOOL DdeUninitialize(DWORD idInst);
HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
DWORD DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, CONVCONTEXT* pCC);
BOOL DdeDisconnect(HCONV hConv);
// The call log holds the data as text (up to its first zero, at most cbData bytes).
HDDEDATA DdeClientTransaction(BYTE* pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD* pdwResult);
UINT DdeGetLastError(DWORD idInst);

namespace settings {
// Default: initialisation works, a server answers every connection and every transaction.
void SetDdeInitializeResult(UINT result);
void SetDdeServerAvailable(bool available);
void SetDdeTransactionSucceeds(bool succeeds);
}  // namespace settings

}  // namespace win
