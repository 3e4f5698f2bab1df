// Everything of the host's SDK outside the schematic server.
#pragma once
#include "hostapi/client_api.h"
#include "hostapi/interfaces.h"
#include "hostapi/server_factory.h"
