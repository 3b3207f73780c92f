#pragma once

#include <optional>
#include <span>
#include <vector>

#include "objectives/objective_id.h"
#include "search/run_result.h"

namespace commpare {

// Objective 16 is 1 - I (the share of adjacency entries between communities)
// and objective 17 is S (the sum of squared degree shares): a member of a run
// over these two is the line Q_gamma = I - gamma * S in the resolution gamma.
inline constexpr ObjectiveId kInterEdgeObjective = 16;
inline constexpr ObjectiveId kDegreeShareObjective = 17;

// A range of gamma narrower than this share of its upper end is rounding in
// the crossings of nearly equal lines, not a range of its own.
inline constexpr double kRoundingWidth = 1e-9;

// Whether a run's two objectives are 16 and 17, in either order.
bool hasResolutionProfile(ObjectiveId first, ObjectiveId second);

// The members on the upper envelope of the lines Q_gamma over gamma >= 0, in
// order of gamma: each has the highest Q_gamma of the archive for every gamma
// in its [gammaLow, gammaHigh]; the first range starts at 0 and the last ends
// at infinity. Computed from the members' raw values (the
// objectives in the run's order) and their Q. Equal lines count once (the
// earliest member in archive order stands for them); a member that tops the
// others at a single gamma only, at none, or over a range no wider than
// kRoundingWidth times its upper end, is left out, so every listed range has
// gammaHigh - gammaLow > kRoundingWidth * gammaHigh. Members with a value that is not finite take
// no part. Neighbouring ranges share their boundary
// (I_a - I_b) / (S_a - S_b), computed once. Empty unless the objectives are
// 16 and 17. O(m log m) for m members.
std::vector<ProfileEntry> resolutionProfile(std::span<const FrontMember> members, ObjectiveId first,
                                            ObjectiveId second);

// The resolution at which a partition is the best fit of a planted-partition
// model: (w_in - w_out) / (ln w_in - ln w_out), with w_in = I / S and
// w_out = (1 - I) / (1 - S). None for one community, for I = 0, when
// w_in <= w_out, or when the quotient is not a finite number.
std::optional<double> plantedResolution(double inside, double squares, int communities);

}  // namespace commpare
