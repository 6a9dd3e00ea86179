#include "proof/circuit/permutation.h"

#include <numeric>

#include "base/parallel.h"

namespace kov::proof {
namespace {

/// Union-find over target indices.
class Forest {
public:
    explicit Forest(std::size_t size) : parents_(size) { std::iota(parents_.begin(), parents_.end(), std::size_t{0}); }

    void merge(std::size_t a, std::size_t b) {
        const std::size_t root = find(a);
        parents_[find(b)] = root;
    }

    std::vector<std::size_t> roots() && {
        for (std::size_t index = 0; index < parents_.size(); ++index) find(index);
        return std::move(parents_);
    }

private:
    /// Also points everything on the way straight at the root.
    std::size_t find(std::size_t index) {
        std::size_t root = index;
        while (parents_[root] != root) root = parents_[root];
        while (index != root) index = std::exchange(parents_[index], root);
        return root;
    }

    std::vector<std::size_t> parents_;
};

}  // namespace

RepresentativeMap partition_targets(const TargetNumbering& numbering, std::span<const CopyConstraint> constraints) {
    Forest forest(numbering.size());
    for (const CopyConstraint& constraint : constraints) {
        forest.merge(numbering.target_index(constraint.a), numbering.target_index(constraint.b));
    }
    return {numbering, std::move(forest).roots()};
}

void write_sigma_polynomials(FieldMatrix& constants_sigmas, const CommonCircuitData& common,
                             const RepresentativeMap& classes, const BlindingRows& blinding,
                             std::span<const Fp> subgroup) {
    const std::size_t num_routed_wires = common.config.num_routed_wires;
    parallel_for(num_routed_wires, [&](std::size_t column) {
        const std::span<Fp> sigma = constants_sigmas.column(common.num_constants + column);
        for (std::size_t row = 0; row < sigma.size(); ++row) sigma[row] = common.k_is[column] * subgroup[row];
        for (std::size_t row = blinding.first_pair_row(); row < blinding.end(); row += 2) {
            std::swap(sigma[row], sigma[row + 1]);
        }
    });

    // Every cell starts as a cycle of its own. Exchanging its entry with that of its class's last cell so far, which
    // names the first, puts it at the end of that cycle.
    std::vector<Fp*> last_of_class(classes.representatives.size());
    for (std::size_t row = 0; row < classes.numbering.num_rows; ++row) {
        for (std::size_t column = 0; column < num_routed_wires; ++column) {
            Fp* const entry = &constants_sigmas.at(common.num_constants + column, row);
            Fp* const last = std::exchange(last_of_class[classes.representative(Target::wire(row, column))], entry);
            if (last != nullptr) std::swap(*last, *entry);
        }
    }
}

}  // namespace kov::proof
