// The Windows stand-in's calls and constants used by the class library.
#pragma once
#include <win/advapi32.h>
#include <win/kernel32.h>
#include <win/types.h>
#include <win/winnls.h>
