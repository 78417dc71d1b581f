#include "numerics/random.h"

#include <cassert>
#include <locale>
#include <sstream>

namespace fraymind {

// The engine's state is reached through its stream operators, the one way the standard
// library offers. GCC's library writes the words in their order and then the position.

RandomState Random::State() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << Engine;
    std::istringstream in(out.str());
    in.imbue(std::locale::classic());
    RandomState state;
    for (std::uint32_t& word : state.Words)
        in >> word;
    in >> state.Position;
    assert(!in.fail() && state.Position <= RandomState::WordCount);
    return state;
}

void Random::Restore(const RandomState& state) {
    assert(state.Position <= RandomState::WordCount);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (const std::uint32_t word : state.Words)
        out << word << ' ';
    out << state.Position;
    std::istringstream in(out.str());
    in.imbue(std::locale::classic());
    in >> Engine;
    assert(!in.fail());
}

} // namespace fraymind
