#include "raytrace/loader/Library.h"

#include <utility>

namespace lu {

Library::Library(DynamicLibrary handle, const Operations& ops) : m_ops(ops), m_handle(std::move(handle))
{
    const char* name = m_ops.luLibraryGetName();
    m_name = name ? name : "";
    m_flags = m_ops.luLibraryGetFlags();
    m_hardwareScore = m_ops.luLibraryGetHardwareScore();
    m_identifier = m_ops.luLibraryGetID();
}

} // namespace lu
