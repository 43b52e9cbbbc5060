#pragma once

namespace ka {

/// \brief Run-time identifiers of models, nodes, meshes, labels and layers.
///
/// One process-wide counter serves all five kinds; identifiers are unique within each kind and
/// are never stored (references cross files as positions, see SerialiseIdTable). The counter
/// starts at 1, so no record ever gets 0, the value that clone sources and label origins use for
/// "none". Both functions are safe to call from any thread.

/// A new model, node or mesh identifier: the counter's value, after which the counter moves on.
int NewUniqueId();

/// A new label or layer identifier: the counter moves on first and the new value is taken, so a
/// label or layer may share its identifier with the next model, node or mesh.
int NewUniqueIdAfterIncrement();

} // namespace ka
