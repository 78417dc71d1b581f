// Bots made by hand for the tests of duels and tournaments, with the default network (2
// inputs, one hidden layer of 8, 2 outputs, activation response 0.8): one that hunts, one
// that never turns.
#pragma once

#include "numerics/neural_network.h"

#include <cassert>
#include <vector>

namespace fraymind_test {

/// Turns towards its target as hard as it can, left when the target is on its left (a
/// negative bearing input) and right otherwise, and drives at it until it is some 80 pixels
/// away, where it stops; it fires whenever its target is straight ahead and in range, as
/// every bot does.
inline std::vector<double> HunterWeights() {
    const fraymind::NetworkSettings shape;
    std::vector<double> w(static_cast<std::size_t>(shape.WeightCount()), 0.0);
    assert(w.size() == 42);
    // A neuron's sum is its weights times its inputs minus its bias weight.
    // Hidden 0: about 1 when the target is on the right, 0 on the left.
    w[0] = 20;
    // Hidden 1: about 1 while the target is farther than some 80 pixels, 0 nearer.
    w[4] = 20;
    w[5] = -17;
    // Output 0, the turn: right when hidden 0 is on, left when it is off.
    w[24] = -20;
    w[32] = -10;
    // Output 1, the speed: 0.6 (forwards) while far, 0.15 (standing) when near.
    w[33 + 1] = 1.712;
    w[33 + 8] = 1.388;
    return w;
}

/// Every weight 0: both outputs 0.5, so it never turns and drives straight on at a steady
/// speed until a wall stops it.
inline std::vector<double> StraightWeights() {
    return std::vector<double>(static_cast<std::size_t>(fraymind::NetworkSettings{}.WeightCount()),
                               0.0);
}

} // namespace fraymind_test
