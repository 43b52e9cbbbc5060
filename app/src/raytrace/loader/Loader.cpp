#include "raytrace/loader/Loader.h"

#include "raytrace/loader/Candidate.h"
#include "raytrace/loader/DynamicLibrary.h"
#include "raytrace/loader/Library.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/Platform.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

namespace lu {

namespace {

struct LoaderState
{
    // Recursive: a plug-in may log while it is being opened, and a listener may ask for the list.
    std::recursive_mutex mutex;
    std::vector<std::string> searchFolders;
    std::vector<std::shared_ptr<Library>> libraries;
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

std::vector<Candidate> FindCandidates(const std::vector<std::string>& searchFolders)
{
    std::vector<std::string> folders;
    folders.push_back(ExecutableFolder());
    folders.insert(folders.end(), searchFolders.begin(), searchFolders.end());

    const bool avx = ProcessorHasAvx();
    std::vector<Candidate> candidates;
    for (const std::string& folder : folders) {
        for (const std::string& path : FindLibraryFiles(folder)) {
            Candidate candidate = Candidate::FromPath(path);
            // An AVX build would die of an illegal instruction on a processor without it.
            if (!avx && (candidate.variant & Candidate::Avx))
                continue;
            candidates.push_back(std::move(candidate));
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), CandidateBefore);
    return candidates;
}

// Opens one candidate and appends it to the list when it is usable; false when it is not.
bool LoadCandidate(const Candidate& candidate, std::vector<std::shared_ptr<Library>>& libraries)
{
    DynamicLibrary handle = DynamicLibrary::Open(candidate.path);
    if (!handle.IsOpen()) {
        LogMessage("Unable to load library %s", candidate.path.c_str());
        return false;
    }
    const Operations ops = Operations::Resolve(handle);
    // A stray or foreign library lacking an entry point the program calls would crash it on the
    // first such call: it is refused here instead, and the next variant gets its chance.
    if (const char* missing = ops.FirstMissingRequired()) {
        LogMessage("Unable to load library %s", candidate.path.c_str());
        LogMessage("Missing entry point %s", missing);
        return false;
    }
    libraries.push_back(std::make_shared<Library>(std::move(handle), ops));
    if (ops.luLibraryGetHardwareScore() == 0) {
        libraries.pop_back();
        return false;
    }
    ops.luLibrarySetMessageFunction(&DispatchMessage, nullptr);
    LogMessage("Loaded %s", candidate.path.c_str());
    return true;
}

void LoadLibrariesIfNone(LoaderState& state)
{
    if (!state.libraries.empty())
        return;
    std::set<std::string> loadedBaseNames;
    for (const Candidate& candidate : FindCandidates(state.searchFolders)) {
        if (loadedBaseNames.count(candidate.baseName))
            continue;
        if (LoadCandidate(candidate, state.libraries))
            loadedBaseNames.insert(candidate.baseName);
    }
    for (const auto& library : state.libraries)
        LogMessage("Library %s %d", library->Name().c_str(), library->HardwareScore());
}

Library* FindLibrary(LoaderState& state, int identifier)
{
    for (const auto& library : state.libraries)
        if (library->Identifier() == identifier)
            return library.get();
    return nullptr;
}

// The kept library with that identifier, without loading. The plug-in is called outside the lock
// (a node query of a distributed renderer may take a while): a kept library stays in the list, at
// the same address, until the program ends.
Library* KeptLibrary(int identifier)
{
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    return FindLibrary(state, identifier);
}

} // namespace

std::vector<std::string> SplitLibraryPath(const char* paths)
{
    std::vector<std::string> folders;
    if (!paths)
        return folders;
    const std::string text(paths);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            folders.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

void SetLibraryPath(const char* paths)
{
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.searchFolders = SplitLibraryPath(paths);
}

std::vector<std::string> LibraryPath()
{
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    return state.searchFolders;
}

int EnumerateLibraries(LibraryInfo* libraries)
{
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    LoadLibrariesIfNone(state);
    if (libraries) {
        for (std::size_t i = 0; i < state.libraries.size(); ++i) {
            const Library& library = *state.libraries[i];
            libraries[i] = LibraryInfo{library.Identifier(), library.Name().c_str(), library.Flags()};
        }
    }
    return static_cast<int>(state.libraries.size());
}

int GetLibraryFlags(int identifier)
{
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    LoadLibrariesIfNone(state);
    const Library* library = FindLibrary(state, identifier);
    return library ? library->Flags() : 0;
}

void SetLibraryParameter(int identifier, const char* name, const char* value)
{
    if (const Library* library = KeptLibrary(identifier))
        if (library->Ops().luLibrarySetParameter)
            library->Ops().luLibrarySetParameter(name, value);
}

int GetLibraryParameter(int identifier, const char* query, char* buffer, int bufferSize)
{
    const Library* library = KeptLibrary(identifier);
    if (!library || !library->Ops().luLibraryGetParameter)
        return 0;
    return library->Ops().luLibraryGetParameter(query, buffer, bufferSize);
}

void ClearLibraryParameters(int identifier)
{
    if (const Library* library = KeptLibrary(identifier))
        if (library->Ops().luLibraryClearParameters)
            library->Ops().luLibraryClearParameters();
}

Device CreateDevice(int identifier, int flags, int resourcePercent)
{
    Library* library = KeptLibrary(identifier);
    if (!library)
        return Device{};
    luDeviceObject* device = library->Ops().luLibraryCreateDevice(flags, resourcePercent);
    return device ? Device{device, library} : Device{};
}

} // namespace lu

