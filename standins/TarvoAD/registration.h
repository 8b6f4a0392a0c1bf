// Registry entries of the elevation helper stand-in, shared by the server
// and the tool that registers it.
#pragma once

#include <windows.h>

namespace tarvo::standin {

// The platform's elevation moniker is looked up as the ProgID "Elevation".
// Wine has none, so the stand-in registers one. The moniker's class is a
// local server (the tool, started with "-Embedding"), as the library binds
// it; its class object travels to the caller by value and parses the
// moniker there, so the helper itself is then made in the calling process.
// A real system keeps its own.
inline constexpr char kElevationProgId[] = "Elevation";
// {DE1D9599-CDEA-401B-BDA6-DA9588CC55EB}
inline constexpr CLSID kElevationMonikerClassId = {
    0xde1d9599, 0xcdea, 0x401b, {0xbd, 0xa6, 0xda, 0x95, 0x88, 0xcc, 0x55, 0xeb}};

// {ECCF1C36-E444-411E-951B-FEB363DA593C}: the in-process class that receives
// the moniker's class object.
inline constexpr CLSID kElevationUnmarshalClassId = {
    0xeccf1c36, 0xe444, 0x411e, {0x95, 0x1b, 0xfe, 0xb3, 0x63, 0xda, 0x59, 0x3c}};

} // namespace tarvo::standin
