#pragma once

namespace ka::lumo {

/// The library parameters both ray tracers understand. "seed" (decimal) fixes the sampling seed;
/// true when the name was one of them.
bool SetCommonParameter(const char* name, const char* value);
/// The queries both answer: "objects", how many plug-in objects are alive (0 once a caller released
/// everything). 1 or 0 as the contract's result, -1 when the query is none of them.
int CommonQuery(const char* query, char* buffer, int bufferSize);
/// Forgets what SetCommonParameter set.
void ClearCommonParameters();

} // namespace ka::lumo
