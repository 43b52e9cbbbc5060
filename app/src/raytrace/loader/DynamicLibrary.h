#pragma once

#include <string>

namespace lu {

/// One library opened through the operating system's dynamic loader (lazy binding, local symbol
/// scope), closed when destroyed. The loader's pending error text is read and dropped after every
/// call, so a later failure never reports an older one.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /// Opens path; an unopenable file (missing, not a library, wrong architecture) gives a library
    /// that is not open, with the loader's reason in error when given.
    static DynamicLibrary Open(const std::string& path, std::string* error = nullptr);

    bool IsOpen() const { return m_handle != nullptr; }
    /// The address of an exported name, or null.
    void* Symbol(const char* name) const;
    void Close();

private:
    void* m_handle = nullptr;
};

} // namespace lu
