#pragma once

#include "manager/HotFolder.h"

#include <QString>

#include <cstdio>
#include <functional>

namespace ka {

class TerminalProgress;

/// \brief The render manager's loop: it waits for jobs in the hot folder, claims the oldest,
/// renders it and files it under "done" or "failed" with its log, one job at a time, until told to
/// stop. A job under way when it stops goes back to the hot folder for the next start.
class RenderManager
{
public:
    using StopCheck = std::function<bool()>;

    /// Renders with the plug-in library of that identifier; progress and messages go to out.
    RenderManager(const HotFolder& folder, int libraryId, std::FILE* out);

    /// Runs until stop says so; polls the folder a few times a second while idle.
    void Run(const StopCheck& stop);
    /// Claims and runs the oldest waiting job; false when none was waiting (or another manager
    /// took each first).
    bool RunNext(const StopCheck& stop);

private:
    void Say(const QString& text);

    HotFolder m_folder;
    int m_libraryId;
    std::FILE* m_out;
};

} // namespace ka
