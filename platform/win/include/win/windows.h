// Everything of the Windows API stand-in in one include.
#pragma once
#include "win/types.h"
#include "win/com.h"
#include "win/kernel32.h"
#include "win/winnls.h"
#include "win/advapi32.h"
#include "win/shell32.h"
#include "win/winver.h"
#include "win/ddeml.h"
#include "win/calllog.h"
#include "win/gdi.h"
#include "win/gdi_user.h"
