#pragma once

#include "raytrace/loader/DynamicLibrary.h"
#include "raytrace/loader/Operations.h"

#include <memory>
#include <string>

namespace lu {

/// One opened plug-in library: what it reports about itself and its entry points. The global list
/// keeps every kept library until the program ends, so names and entry points stay valid for the
/// whole run; destroying one closes it.
class Library
{
public:
    /// Takes over an opened library whose required entry points are all there (see
    /// Operations::FirstMissingRequired), and asks it for its name, flags, hardware score and
    /// identifier.
    Library(DynamicLibrary handle, const Operations& ops);

    const std::string& Name() const { return m_name; }
    int Flags() const { return m_flags; }
    int Identifier() const { return m_identifier; }
    int HardwareScore() const { return m_hardwareScore; }
    const Operations& Ops() const { return m_ops; }

private:
    std::string m_name;
    int m_flags = 0;
    int m_identifier = 0;
    int m_hardwareScore = 0;
    Operations m_ops;
    DynamicLibrary m_handle;
};

} // namespace lu
