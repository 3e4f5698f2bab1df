/*
 * Holds the names of the host's schematic object kinds, placed so that the array index is the kind
 * number.
 */
#include "rt_schematic_tables.h"

namespace rt {

// The order carries the meaning: "Note" is 2 and "Wire" is 18, the bit numbers used by
// PlaceableObjectKinds. Leaving a name out still compiles, but shifts the later names and ends the
// array with a null pointer.
const std::array<const char*, 61> SchObjectKindNames = {
    "FirstObjectID", "ClipBoardContainer", "Note", "Probe", "Rectangle", "Line", "ConnectionLine", "BusEntry",
    "Arc", "EllipticalArc", "RoundRectangle", "Image", "Pie", "TextFrame", "Ellipse", "Junction", "Polygon",
    "Polyline", "Wire", "Bus", "Bezier", "Label", "NetLabel", "Designator", "SchComponent", "Parameter",
    "ParameterSet", "ParameterList", "SheetName", "SheetFileName", "Sheet", "SchLib", "Symbol", "NoERC",
    "ErrorMarker", "Pin", "Port", "PowerObject", "SheetEntry", "SheetSymbol", "Template", "TaskHolder",
    "MapDefiner", "ImplementationMap", "Implementation", "ImplementationsList", "CrossSheetConnector",
    "CompileMask", "BusComponent", "BusLink", "BusDesignator", "HarnessConnector", "HarnessEntry",
    "HarnessConnectorType", "SignalHarness", "BusPort", "HighLevelCodeSymbol", "HighLevelCodeEntry",
    "BusPinGroup", "Blanket", "LastObjectId"};

}  // namespace rt
