#pragma once

#include <string>
#include <vector>

namespace lu {

/// File-name suffix of a loadable library on this platform.
extern const char* const kLibrarySuffix;

/// The folder of the running executable (its path from /proc/self/exe up to, not including, the
/// last '/'), or an empty text when the path cannot be read.
std::string ExecutableFolder();

/// The files of folder matching "liblumo*" + kLibrarySuffix, sorted by name; nothing for a folder
/// that does not exist or holds no match. One trailing '/' of folder is dropped before joining,
/// and characters of the folder that globbing would read as a pattern are taken literally.
std::vector<std::string> FindLibraryFiles(std::string folder);

/// Whether the processor runs AVX code. LUMO_TEST_NO_AVX=1 in the environment makes it answer
/// no, so the choice without AVX can be tried on any machine.
bool ProcessorHasAvx();

} // namespace lu
