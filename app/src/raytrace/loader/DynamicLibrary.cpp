#include "raytrace/loader/DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace lu {

namespace {

std::string TakeLoaderError()
{
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

} // namespace

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

DynamicLibrary DynamicLibrary::Open(const std::string& path, std::string* error)
{
    TakeLoaderError();
    DynamicLibrary library;
    library.m_handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const std::string reason = TakeLoaderError();
    if (error)
        *error = reason;
    return library;
}

void* DynamicLibrary::Symbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
    TakeLoaderError();
    void* address = dlsym(m_handle, name);
    TakeLoaderError();
    return address;
}

void DynamicLibrary::Close()
{
    if (m_handle) {
        dlclose(m_handle);
        TakeLoaderError();
        m_handle = nullptr;
    }
}

} // namespace lu
